/*
 * Keeps a screen's notes in a text file named after the reading file. notesFilePath derives the
 * name, and the read and write functions pair file access with decodeNotes and encodeNotes. Text
 * in memory uses LF, while the written file uses CR LF.
 */
#include "charts/NotesFile.h"

#include "store/Errors.h"
#include "store/InputFile.h"
#include "store/SafeSave.h"
#include "store/TextCodec.h"

#include <QFile>
#include <QStringList>

namespace glucalog {

QString notesExtension(NotesScreen screen, int code)
{
    // Rows follow the NotesScreen order and columns the code, so reordering the enum would point
    // screens at other files.
    static const char *const kExtensions[3][3] = {
        {".D24", ".DW", ".DP"},
        {".A24", ".AW", ".AP"},
        {".PW", ".PN", ".PA"},
    };
    if (code < 0 || code > 2)
        return {};
    return QString::fromLatin1(kExtensions[int(screen)][code]);
}

QString notesFilePath(const QString &readingFile, NotesScreen screen, int code)
{
    const QString extension = notesExtension(screen, code);
    if (readingFile.isEmpty() || extension.isEmpty())
        return {};
    // In /data/v1.2/log the last dot comes before the last slash, so the whole path is kept and
    // the extension added.
    const qsizetype slash = readingFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = readingFile.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is no extension.
    const qsizetype cut = dot > slash ? dot : readingFile.size();
    return readingFile.left(cut) + extension;
}

QByteArray encodeNotes(const QString &text)
{
    QString body;
    for (const QString &line : splitLines(text))
        body += line + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + body.size() * 2);
    for (const QChar c : body) {
        // Splitting each unit by shifts puts the low byte first whatever the machine's own byte
        // order; a surrogate pair goes out as its two units.
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

QString decodeNotes(const QByteArray &bytes)
{
    return splitLines(decodeText(bytes)).join(QLatin1Char('\n'));
}

QString readNotesFile(const QString &path)
{
    // Checked first so that a screen without notes yet shows an empty text instead of an error.
    if (path.isEmpty() || !QFile::exists(path))
        return {};
    return decodeNotes(readInputFile(path, kNotesFileCap, QString()));
}

void writeNotesFile(const QString &path, const QString &text)
{
    // Beside the reading file, in the patient's folder.
    saveFileAtomically(path, encodeNotes(text), QString(), SaveLinks::Refuse);
}

} // namespace glucalog
