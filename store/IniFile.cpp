/*
 * Keeps an INI file as its list of text lines and edits only the lines a write touches, so
 * comments, blank lines and unknown keys survive a save. Bytes come in through the constructor or
 * fromBytes, and parse turns them into lines. Reads and writes share one search, locate, which
 * goes through the lines afresh on each call, so no index has to be kept in step with edits.
 * Changes stay in memory until save. A failed read is remembered instead of thrown: reads then
 * give their defaults, and save refuses.
 */
#include "store/IniFile.h"

#include "store/Errors.h"
#include "store/InputFile.h"
#include "store/SafeSave.h"
#include "store/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

// Windows drops one pair of surrounding quotes.
bool hasSurroundingQuotes(const QString &value)
{
    // The length test matters for a lone quote character, which both starts and ends with itself
    // but is not a pair.
    return value.size() >= 2
        && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))));
}

// No text editor writes them into an INI file, and neither do we: a file that
// holds them is some other kind of file, or a damaged one. Blanks are text.
bool isControlCharacter(QChar c)
{
    return (c.unicode() < 0x20 && !(c.unicode() >= 0x09 && c.unicode() <= 0x0D)) || c.unicode() == 0x7F;
}

bool holdsControlCharacters(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (std::any_of(line.cbegin(), line.cend(), isControlCharacter))
            return true;
    }
    return false;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    if (path.isEmpty())
        return;
    // A link to nowhere or a link loop is there too, only it cannot be read.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    // The error is kept because a caller that only reads can go on with defaults; save is where it
    // is raised.
    try {
        parse(readInputFile(path, kIniFileCap, QString()));
        // By now parse has filled the lines and marked the file as existing, so both are undone
        // here.
        if (holdsControlCharacters(m_lines)) {
            m_lines.clear();
            m_existed = false;
            m_readError = QStringLiteral("Could not read \"%1\": it is not a text file")
                              .arg(QDir::toNativeSeparators(path));
        }
    } catch (const GlucalogError &e) {
        m_readError = e.message();
    }
}

// The empty path makes the constructor return before it touches the disk; the real path is set
// afterwards, for a later save.
IniFile IniFile::fromBytes(const QByteArray &bytes, const QString &path)
{
    IniFile ini{QString()};
    ini.m_path = path;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray &bytes)
{
    m_existed = true;
    // A single CRLF anywhere rules out the switch to LF. The choice applies to the whole file,
    // since toBytes ends each line the same way.
    if (!bytes.contains("\r\n") && bytes.contains('\n'))
        m_lineEnd = QStringLiteral("\n");
    // The decoder takes one byte-order mark; a file given a second one by an
    // editor would otherwise hide its first section behind it.
    QString text = decodeText(bytes);
    qsizetype marks = 0;
    while (marks < text.size() && text.at(marks) == QChar::ByteOrderMark)
        ++marks;
    text.remove(0, marks);
    m_lines = splitLines(text);
}

// Text after the bracket is ignored: "[ System ] x" gives "System". "[System" has no closing
// bracket and is no section, while "[]" is one with an empty name.
QStringView IniFile::sectionName(QStringView line, bool *isSection)
{
    const QStringView t = line.trimmed();
    const qsizetype close = t.startsWith(QLatin1Char('[')) ? t.indexOf(QLatin1Char(']')) : -1;
    *isSection = close > 0;
    return *isSection ? t.mid(1, close - 1).trimmed() : QStringView();
}

// A line such as "=5" has no name before the sign and is not a key. The returned view points into
// the caller's line, so it must not outlive it.
QStringView IniFile::keyName(QStringView line, bool *isKey)
{
    const QStringView t = line.trimmed();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    *isKey = eq > 0 && !t.startsWith(QLatin1Char(';'));
    return *isKey ? t.left(eq).trimmed() : QStringView();
}

// Finds the first section of that name and the first matching key in it; later duplicates are not
// looked at. Positions are line indexes, -1 when not found, and hold only until lines are inserted
// or removed.
IniFile::Location IniFile::locate(const QString &section, const QString &key) const
{
    Location loc;
    for (int i = 0; i < m_lines.size(); ++i) {
        bool isSection = false;
        const QStringView name = sectionName(m_lines.at(i), &isSection);
        if (!isSection)
            continue;
        if (loc.sectionLine >= 0)
            break; // the next section ends the one we found
        if (name.compare(section, Qt::CaseInsensitive) == 0) {
            loc.sectionLine = i;
            loc.sectionEnd = i + 1;
        }
    }
    if (loc.sectionLine < 0)
        return loc;
    for (int i = loc.sectionLine + 1; i < m_lines.size(); ++i) {
        bool isSection = false;
        sectionName(m_lines.at(i), &isSection);
        if (isSection)
            break;
        // The end follows the last non-blank line. With "[a]", "x=1", "", "[b]" it is 2, so a new
        // key lands before the blank line that separates the sections.
        if (!QStringView(m_lines.at(i)).trimmed().isEmpty())
            loc.sectionEnd = i + 1;
        bool isKey = false;
        const QStringView name = keyName(m_lines.at(i), &isKey);
        if (isKey && loc.keyLine < 0 && name.compare(key, Qt::CaseInsensitive) == 0)
            loc.keyLine = i;
    }
    return loc;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return locate(section, key).keyLine >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Location loc = locate(section, key);
    if (loc.keyLine < 0)
        return def;
    const QString &line = m_lines.at(loc.keyLine);
    // Only the first equals sign splits the line, so "a=b=c" has the value "b=c". A key with
    // nothing after the sign gives an empty string, not the default.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (hasSurroundingQuotes(value))
        value = value.mid(1, value.size() - 2);
    return value;
}

bool IniFile::readsBackUnchanged(const QString &value)
{
    return value == value.trimmed() && !hasSurroundingQuotes(value);
}

// The whole value must be a decimal number: "12x", an empty value or one beyond the range of int
// gives the default.
int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString text = readString(section, key, QString());
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : def;
}

// Any non-zero number is true. Words are not understood, so "true" gives the default.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const QString text = readString(section, key, QString());
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &rawValue)
{
    // Invisible, and they would make the file unreadable.
    QString value = rawValue;
    value.removeIf(isControlCharacter);
    // Reading would drop surrounding blanks or quotes: a pair of quotes it drops instead.
    const QString line = key + QLatin1Char('=')
                         + (readsBackUnchanged(value) ? value : QLatin1Char('"') + value + QLatin1Char('"'));
    const Location loc = locate(section, key);
    // The whole line is replaced, so the key takes the spelling passed in and any blanks around
    // the equals sign go.
    if (loc.keyLine >= 0) {
        m_lines[loc.keyLine] = line;
    } else if (loc.sectionLine >= 0) {
        m_lines.insert(loc.sectionEnd, line);
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // The shortest form that reads back as the same double: 0.1 is written "0.1", with no digits
    // lost or added.
    writeString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const Location loc = locate(section, key);
    if (loc.keyLine >= 0)
        m_lines.removeAt(loc.keyLine);
}

void IniFile::save(SaveLinks links) const
{
    // The lines do not hold the content of a file that failed to read, so writing them would
    // replace it with just the keys set since.
    if (unreadable())
        throw GlucalogError(QStringLiteral("%1, so nothing was saved in it.").arg(m_readError));
    saveFileAtomically(m_path, toBytes(), QString(), links);
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + m_lineEnd;
    return text.toUtf8();
}

} // namespace glucalog
