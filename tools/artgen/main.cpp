// artgen: draws the image library's pictures and writes them as JPEG files plus
// the .qrc that packs them, so no binary artwork is kept in git.
//
//   artgen OUTPUT_FOLDER [NAME...]
//   artgen --icon SIZE FILE.png
//
// The build passes the picture names it expects; they must be exactly the
// catalogue's, so the build's list and the program's cannot drift apart.

#include "ui/JpegCodec.h"
#include "ui/PictureLibrary.h"
#include "tools/artgen/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "artgen: %s\n", qPrintable(message));
    return 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray qrcFor(const QStringList &files)
{
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/resKR\">\n";
    for (const QString &file : files)
        qrc += "    <file>" + file.toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    return qrc;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing needs fonts, hence a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return fail(QStringLiteral("usage: artgen OUTPUT_FOLDER [NAME...] | artgen --icon SIZE FILE.png"));

    if (args.first() == QLatin1String("--icon")) {
        bool ok = false;
        const int size = args.size() == 3 ? args.at(1).toInt(&ok) : 0;
        if (!ok || size < 16 || size > 1024)
            return fail(QStringLiteral("usage: artgen --icon SIZE FILE.png (SIZE 16 to 1024)"));
        if (!artgen::drawAppIcon(size).save(args.at(2), "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(args.at(2)));
        return 0;
    }
    const QString outDir = args.takeFirst();

    QStringList catalogue;
    for (const glucalog::PictureEntry &picture : glucalog::kPictureCatalogue)
        catalogue << QString::fromLatin1(picture.name);
    if (!args.isEmpty()) {
        const QSet<QString> expected(args.cbegin(), args.cend());
        const QSet<QString> known(catalogue.cbegin(), catalogue.cend());
        if (expected != known) {
            const QStringList missing = (expected - known).values();
            const QStringList extra = (known - expected).values();
            return fail(QStringLiteral("picture list differs from the catalogue; not drawn: %1; not expected: %2")
                            .arg(missing.join(u' '), extra.join(u' ')));
        }
    }

    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create %1").arg(outDir));

    QStringList files;
    // Each picture at its size, and twice as large ("@2x") for screens scaled past 100 %.
    for (const int scale : {1, 2}) {
        artgen::setScale(scale);
        for (const glucalog::PictureEntry &picture : glucalog::kPictureCatalogue) {
            const QString name = QString::fromLatin1(picture.name);
            const QSize size(picture.width, picture.height);
            const QImage image = artgen::drawPicture(name, size);
            if (image.isNull())
                return fail(QStringLiteral("no drawing for %1").arg(name));
            if (image.size() != size * scale)
                return fail(QStringLiteral("%1 drawn at %2 x %3, wanted %4 x %5")
                                .arg(name, QString::number(image.width()), QString::number(image.height()),
                                     QString::number(size.width() * scale), QString::number(size.height() * scale)));
            // Backgrounds are soft gradients; markers, badges and the header bar carry
            // fine edges and text, which JPEG smears at the lower quality.
            const int quality = picture.height >= 600 ? 90 : 95;
            const QString file = glucalog::PictureLibrary::pictureFile(name, scale);
            if (!writeFile(QDir(outDir).filePath(file), glucalog::encodeJpeg(image, quality)))
                return fail(QStringLiteral("cannot write %1").arg(file));
            files << file;
        }
    }
    if (!writeFile(QDir(outDir).filePath(QStringLiteral("resKR.qrc")), qrcFor(files)))
        return fail(QStringLiteral("cannot write resKR.qrc"));
    return 0;
}
