/*
 * Checks the picture library against the resource file of the build and against folders where that
 * file is missing or broken. Two kinds of failure are kept apart: a library that cannot be loaded
 * is reported once through the callback and then yields null images, while an unknown name in a
 * loaded library throws. The tests that expect or rule out messages collect them in Reports.
 */
#include "ui/PictureLibrary.h"

#include "store/Errors.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Collects what the library would show in a message box.
struct Reports
{
    QStringList messages;
    // The callback keeps a pointer to this object, so a Reports must be declared before the
    // library that uses it and outlive it.
    PictureLibrary::Reporter reporter()
    {
        return [this](const QString &message) { messages << message; };
    }
};

const QString kDistDir = QStringLiteral(GLUCALOG_DIST_DIR);

} // namespace

TEST(PictureLibrary, EveryCataloguePictureLoadsFromTheBuiltLibrary)
{
    Reports reports;
    PictureLibrary library(kDistDir, reports.reporter());
    for (const PictureEntry &picture : kPictureCatalogue) {
        SCOPED_TRACE(picture.name);
        const QImage image = library.load(QString::fromLatin1(picture.name));
        // Stops at the first picture that fails to load; the trace names it.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
    }
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(reports.messages.isEmpty());
}

TEST(PictureLibrary, HoldsTheElevenBackgroundsAtWindowAndScreenSize)
{
    PictureLibrary library(kDistDir, {});
    const QSize window(1024, 768);
    const QSize screen(834, 688);
    const std::pair<const char *, QSize> backgrounds[] = {
        {"MAIN", window},     {"MAINBACK", window}, {"DOWNLOAD", screen}, {"DATALIST", screen},
        {"DATAVIEW", screen}, {"NEWUSER", screen},  {"GRAPHDEV", screen}, {"GRAPHPIE", screen},
        {"GRAPHAVG", screen}, {"SETUP", screen},    {"REPORT", screen},
    };
    for (const auto &[name, size] : backgrounds) {
        SCOPED_TRACE(name);
        // A null image has size 0 x 0, so a picture that failed to load fails here too.
        EXPECT_EQ(library.load(QString::fromLatin1(name)).size(), size);
    }
}

TEST(PictureLibrary, BackgroundsAreDrawnNotBlank)
{
    // A generator that writes flat or black pictures would pass a size check.
    PictureLibrary library(kDistDir, {});
    for (const char *name : {"MAIN", "SETUP"}) {
        SCOPED_TRACE(name);
        const QImage image = library.load(QString::fromLatin1(name));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 17)
            for (int x = 0; x < image.width(); x += 13)
                colours.insert(image.pixel(x, y));
        // A flat picture would give one colour. At 1024 x 768 the steps of 17 and 13 take 46 rows
        // of 79 samples.
        EXPECT_GT(colours.size(), 50);
        // Calm and light: the average is a pale colour.
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                sum += qGray(image.pixel(x, y));
        // Adding 7 rounds up, to match loops that start at 0: a width of 834 gives 105 samples,
        // not 104.
        const qint64 samples = qint64((image.height() + 7) / 8) * ((image.width() + 7) / 8);
        EXPECT_GT(sum / samples, 200);
    }
}

TEST(PictureLibrary, MissingLibraryReportsOnceAndGivesNullImages)
{
    // An empty folder stands for a program installed without its library file.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    Reports reports;
    PictureLibrary library(programDir.path(), reports.reporter());

    EXPECT_TRUE(library.load(QStringLiteral("MAIN")).isNull());
    EXPECT_TRUE(library.load(QStringLiteral("DOWNLOAD")).isNull());
    // With no library loaded, even an unknown name must not throw; the load error has been
    // reported already.
    EXPECT_NO_THROW(library.load(QStringLiteral("NOSUCHPICTURE")));

    // The library is not tried again, even once the file has appeared.
    ASSERT_TRUE(QFile::copy(kDistDir + QStringLiteral("/resKR.rcc"),
                            programDir.filePath(QStringLiteral("resKR.rcc"))));
    EXPECT_TRUE(library.load(QStringLiteral("MAINBACK")).isNull());

    // Four loads have failed by now, yet the whole list is this one message.
    EXPECT_EQ(reports.messages, QStringList{QStringLiteral("DLL read Error.")});
    EXPECT_FALSE(library.isLoaded());
}

TEST(PictureLibrary, UnreadableLibraryIsReportedLikeAMissingOne)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    QFile rcc(programDir.filePath(QStringLiteral("resKR.rcc")));
    ASSERT_TRUE(rcc.open(QIODevice::WriteOnly));
    // The file exists and can be opened; it is the content that is no resource file.
    rcc.write("this is not a resource file");
    // Closing flushes the text to disk before the library reads it.
    rcc.close();

    Reports reports;
    PictureLibrary library(programDir.path(), reports.reporter());
    EXPECT_TRUE(library.load(QStringLiteral("MAIN")).isNull());
    EXPECT_TRUE(library.load(QStringLiteral("MAIN")).isNull());
    EXPECT_EQ(reports.messages, QStringList{QStringLiteral("DLL read Error.")});
}

TEST(PictureLibrary, MissingPictureThrowsNamingIt)
{
    PictureLibrary library(kDistDir, {});
    try {
        library.load(QStringLiteral("NOSUCHPICTURE"));
        // Reached only when load() returns instead of throwing.
        FAIL() << "expected GlucalogError";
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOSUCHPICTURE"))) << e.what();
    }
    // The library stays usable after the failed look-up.
    EXPECT_FALSE(library.load(QStringLiteral("MAIN")).isNull());
}

TEST(PictureLibrary, ReleasesTheLibraryWhenDestroyed)
{
    {
        PictureLibrary library(kDistDir, {});
        ASSERT_FALSE(library.load(QStringLiteral("MAIN")).isNull());
        // Shows that the path is found while the library lives, without which the check after the
        // block would prove nothing.
        EXPECT_TRUE(QFile::exists(PictureLibrary::resourcePath(QStringLiteral("MAIN"))));
    }
    // The block has destroyed the library, so a resource still registered would be found here.
    EXPECT_FALSE(QFile::exists(PictureLibrary::resourcePath(QStringLiteral("MAIN"))));
}
