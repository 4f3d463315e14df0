#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace glucalog {

struct AppPaths;

// Line numbers of the texts that the core itself shows. Lines from 142 on have
// no built-in text; they come only from the language file.
namespace TextLine {
constexpr int Connecting = 24;
constexpr int FtpSettingInvalid = 55;
constexpr int IdUpdateComplete = 64;
constexpr int Ready = 102;
constexpr int Saved = 107;
constexpr int Searching = 110;
constexpr int FtpConnectFailed = 143;
constexpr int FtpTransferFailed = 144;
constexpr int FtpUploadFinished = 145;
constexpr int FolderNotFoundOrCreated = 166;
constexpr int IdentifierTaken = 171;
constexpr int SaveFolderEmpty = 175;
constexpr int UnitMismatch = 177;
constexpr int IdentifyCodeMismatch = 178;
constexpr int ClockSet = 182;
// The logbook's FHIR export.
constexpr int FhirJson = 231;
constexpr int FhirWithReport = 232;
constexpr int FhirNoReadings = 233;
constexpr int FhirNoPatient = 234;

constexpr int BuiltInCount = 142;
// The highest line the program reads; a complete language file has one more line.
// Lines after 182 are our own: resources/TEXT-LINES says what each one is for.
constexpr int LastUsed = 234;
} // namespace TextLine

// The language file's name without ".lng" for the settings' language number;
// unknown numbers fall back to English.
QString languageName(int languageNumber);

// Every user-visible text by number. Starts with the built-in English lines;
// a language file replaces all of them, line n becoming entry n.
class TextTable : public QObject
{
    Q_OBJECT

public:
    explicit TextTable(QObject *parent = nullptr);

    static QStringList builtInLines();

    // Entry n, or the empty text when there is no such entry.
    QString text(int n) const;
    const QStringList &lines() const { return m_lines; }
    int count() const { return static_cast<int>(m_lines.size()); }

    // Replaces every entry with the file's lines and emits changed(). A file that
    // cannot be read throws GlucalogError naming it and leaves the entries as they were.
    void loadFile(const QString &path);
    // The same from a language file's bytes; never fails.
    void loadBytes(const QByteArray &bytes);
    // Loads "<language name>.lng" from the program's folder.
    void loadLanguage(const AppPaths &paths, int languageNumber);

signals:
    // After every successful load; screens re-read their captions.
    void changed();

private:
    QStringList m_lines;
};

} // namespace glucalog
