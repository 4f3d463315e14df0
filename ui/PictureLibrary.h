#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace glucalog {

// The pictures of the image library resKR.rcc, each stored as "<name>.jpg" under
// the prefix "/resKR" (":/resKR/MAIN.jpg"), and twice as large as
// "<name>@2x.jpg" for screens scaled past 100 %. The art generator draws exactly
// this list, and the build packs it beside the programs.
struct PictureEntry
{
    const char *name;
    int width;
    int height;
};

inline constexpr PictureEntry kPictureCatalogue[] = {
    // Main window, 1024 x 768: left button column (190 px), patient panel strip
    // (80 px) on top. MAIN is the start picture, MAINBACK once a button was used.
    {"MAIN", 1024, 768},
    {"MAINBACK", 1024, 768},
    // Screen backgrounds, filling the screen area right of the button column and
    // under the patient panel.
    {"DOWNLOAD", 834, 688},
    {"DATALIST", 834, 688},
    {"DATAVIEW", 834, 688},
    {"NEWUSER", 834, 688},
    {"GRAPHDEV", 834, 688},
    {"GRAPHPIE", 834, 688},
    {"GRAPHAVG", 834, 688},
    {"SETUP", 834, 688},
    {"REPORT", 834, 688},
    // Chart backdrop markers: breakfast (MEAL63), lunch and dinner (MEAL43), each
    // centred on the meal time under the plot; the year marker carries the year
    // number, drawn on it in white.
    {"MEAL63", 63, 16},
    {"MEAL43", 43, 16},
    {"YEAR33", 33, 16},
    // Report badges, in the order of the report's image list: 24 hour clock, week
    // calendar, period calendar, note sheet with pencil, house (non-working days),
    // office building (working days), office building and house (all days).
    {"BADGE1", 64, 46},
    {"BADGE2", 64, 46},
    {"BADGE3", 64, 46},
    {"BADGE4", 64, 46},
    {"BADGE5", 64, 46},
    {"BADGE6", 64, 46},
    {"BADGE7", 64, 46},
    // Report logbook header bar with its six column captions.
    {"LOGHEADER", 1416, 53},
    // Patient list fold markers: unfolded ("-") and folded ("+").
    {"FOLDOPEN", 16, 16},
    {"FOLDCLOSED", 16, 16},
    // Identifier mark: the patient came from the meter's identifier.
    {"HASID", 24, 24},
    // Glyphs of the five main buttons, top to bottom.
    {"BTNDOWNLOAD", 48, 48},
    {"BTNDATAVIEW", 48, 48},
    {"BTNREPORT", 48, 48},
    {"BTNSETTING", 48, 48},
    {"BTNEXIT", 48, 48},
};

// The image library beside the programs, opened at the first load and kept
// until this object goes. A missing or unreadable library is reported once as
// "DLL read Error."; from then on every load gives a null image, so screens keep
// their plain backgrounds, and the file is not tried again.
class PictureLibrary
{
public:
    using Reporter = std::function<void(const QString &message)>;

    PictureLibrary(const QString &programDir, Reporter reporter);
    ~PictureLibrary();
    PictureLibrary(const PictureLibrary &) = delete;
    PictureLibrary &operator=(const PictureLibrary &) = delete;

    // The named picture, or a null image when the library could not be opened.
    // Throws GlucalogError when the library is open but holds no such picture,
    // or the picture is damaged.
    QImage load(const QString &name);
    // Opens the library as load does and throws as load does when it holds no
    // such picture, but decodes nothing: for pictures decoded when first shown.
    void require(const QString &name);
    // The same, decoded once and then kept: for small pictures drawn over and
    // over, like the report's badges on every page.
    QImage loadKept(const QString &name);
    // For a screen of this device pixel ratio: past 1, the picture twice as
    // large, with its ratio set so that it is shown at the size of the other,
    // where the library has one. Throws as load does.
    QImage loadForScreen(const QString &name, qreal devicePixelRatio);
    // Both sizes in one icon, which takes the one that fits the screen; the
    // larger only where a screen's device pixel ratio is past 1.
    QIcon icon(const QString &name);

    bool isLoaded() const { return m_state == State::Loaded; }
    QString libraryPath() const { return m_libraryPath; }

    static QString fileName() { return QStringLiteral("resKR.rcc"); }
    // ":/resKR/<name>.jpg", or "<name>@2x.jpg" at scale 2
    static QString resourcePath(const QString &name, int scale = 1);
    static QString pictureFile(const QString &name, int scale = 1)
    {
        return scale == 1 ? name + QStringLiteral(".jpg") : QStringLiteral("%1@%2x.jpg").arg(name).arg(scale);
    }

private:
    friend class PaintedPicture; // reports what it finds at a paint

    enum class State { NotTried, Loaded, Failed };

    // True when the library is open.
    bool open();
    QImage decode(const QString &name, int scale);

    QString m_libraryPath;
    Reporter m_reporter;
    State m_state = State::NotTried;
    QHash<QString, QImage> m_kept;
};

// A window's background, decoded at its first paint rather than when it is
// made, so the first window shows sooner. A damaged picture gives a null image
// and is reported once, after the paint (never from inside one), unless the
// window is gone by then.
class PaintedPicture
{
public:
    // Looks the picture up at once (throws as PictureLibrary::require does); a
    // new name is decoded at the next paint.
    void set(PictureLibrary &library, const QString &name);
    // The picture, for the paint event of window, sharp at the window's device pixel ratio.
    const QImage &image(PictureLibrary &library, QObject *window, qreal devicePixelRatio);

private:
    QString m_name;
    QImage m_image;
    bool m_tried = false;
    qreal m_ratio = 1;
};

} // namespace glucalog
