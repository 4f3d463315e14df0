/*
 * Reads pictures out of a Qt resource file that is registered on first use and decodes them with
 * the program's own JPEG decoder. The loading methods first go through open(), whose state decides
 * between a null image and a real lookup; a missing or damaged picture in an open library is
 * thrown as GlucalogError. PaintedPicture sits on top for window backgrounds: set() checks the
 * name early, image() decodes at paint time and turns the exception into a delayed report.
 */
#include "ui/PictureLibrary.h"

#include "ui/JpegCodec.h"
#include "store/Errors.h"
#include "store/Paths.h"
#include "ui/ErrorBoundary.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QTimer>

namespace glucalog {

namespace {
[[noreturn]] void throwNotFound(const QString &name)
{
    throw GlucalogError(QStringLiteral("Picture \"%1\" not found in %2.").arg(name, PictureLibrary::fileName()));
}
} // namespace

PictureLibrary::PictureLibrary(const QString &programDir, Reporter reporter)
    : m_libraryPath(joinPath(programDir, fileName())), m_reporter(std::move(reporter))
{
}

PictureLibrary::~PictureLibrary()
{
    // Only a successful registration is undone, with the same path it was made with.
    if (m_state == State::Loaded)
        QResource::unregisterResource(m_libraryPath);
}

QString PictureLibrary::resourcePath(const QString &name, int scale)
{
    return QStringLiteral(":/resKR/") + pictureFile(name, scale);
}

bool PictureLibrary::open()
{
    if (m_state == State::NotTried) {
        if (QResource::registerResource(m_libraryPath)) {
            m_state = State::Loaded;
        } else {
            m_state = State::Failed;
            if (m_reporter)
                m_reporter(QStringLiteral("DLL read Error."));
        }
    }
    return m_state == State::Loaded;
}

void PictureLibrary::require(const QString &name)
{
    // When the library could not be opened the name goes unchecked and nothing is thrown.
    if (open() && !QFile::exists(resourcePath(name)))
        throwNotFound(name);
}

QImage PictureLibrary::load(const QString &name)
{
    if (!open())
        return {};
    return decode(name, 1);
}

QImage PictureLibrary::decode(const QString &name, int scale)
{
    QFile file(resourcePath(name, scale));
    if (!file.open(QIODevice::ReadOnly))
        throwNotFound(name);
    QImage image = decodeJpeg(file.readAll());
    if (image.isNull())
        throw GlucalogError(
            QStringLiteral("Picture \"%1\" in %2 is not a readable JPEG.").arg(name, fileName()));
    // At scale 2 a 1668 x 1376 picture then counts as 834 x 688 in layout and painting.
    image.setDevicePixelRatio(scale);
    return image;
}

QImage PictureLibrary::loadForScreen(const QString &name, qreal devicePixelRatio)
{
    if (!open())
        return {};
    // A library without the larger twins still shows its pictures.
    if (devicePixelRatio > 1 && QFile::exists(resourcePath(name, 2)))
        return decode(name, 2);
    return decode(name, 1);
}

QIcon PictureLibrary::icon(const QString &name)
{
    // The larger twin only where a screen shows it: decoding it takes longer
    // than building the rest of a button, and the main window has five. (A
    // sharper screen plugged in later shows the smaller one enlarged.)
    const qreal largest = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QIcon icon;
    // With a largest ratio of 2, BTNEXIT goes in at 48 x 48 and again at 96 x 96; with 1 the
    // second pass is skipped.
    for (const qreal ratio : {1.0, 2.0})
        if (ratio <= 1 || largest > 1)
            if (const QImage image = loadForScreen(name, ratio); !image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QImage PictureLibrary::loadKept(const QString &name)
{
    if (const auto found = m_kept.constFind(name); found != m_kept.constEnd())
        return *found;
    const QImage image = load(name);
    if (!image.isNull())
        m_kept.insert(name, image);
    return image;
}

void PaintedPicture::set(PictureLibrary &library, const QString &name)
{
    // Comes before any member changes, so a name that throws leaves the former picture in place.
    library.require(name);
    if (name == m_name)
        return;
    m_name = name;
    m_image = QImage();
    m_tried = false;
}

const QImage &PaintedPicture::image(PictureLibrary &library, QObject *window, qreal ratio)
{
    if (m_tried && ratio == m_ratio)
        return m_image;
    // Set before decoding, so a picture that throws is not decoded and reported again at every
    // repaint of the same ratio.
    m_tried = true;
    m_ratio = ratio;
    try {
        m_image = library.loadForScreen(m_name, ratio);
    } catch (const GlucalogError &e) {
        // The zero timer runs from the event loop, once the paint is over; the reporter and
        // message are copied because the library and the exception may be gone by then.
        if (library.m_reporter)
            QTimer::singleShot(0, window,
                               guarded([reporter = library.m_reporter, message = e.message()] { reporter(message); }));
    }
    return m_image;
}

} // namespace glucalog
