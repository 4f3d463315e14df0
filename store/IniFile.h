#pragma once

#include "store/SafeSave.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace glucalog {

// INI text as Windows writes it: "[Section]" lines and "key=value" lines, names
// matched without regard to case, values taken as they stand (inner spaces kept,
// surrounding blanks dropped). Reading never fails: a missing file, section or
// key gives the default. Writing edits the text in place, so every other section,
// key, comment and line keeps its place; save() replaces the file atomically.
class IniFile
{
public:
    explicit IniFile(const QString &path);
    // The text of a file already in memory; path is where save() would write it.
    static IniFile fromBytes(const QByteArray &bytes, const QString &path = QString());

    const QString &path() const { return m_path; }
    bool exists() const { return m_existed; }
    // The file is there but could not be read (or holds control characters, as
    // no text does): it reads as empty, and save() refuses to replace it.
    bool unreadable() const { return !m_readError.isEmpty(); }
    // Why it could not be read, naming the file; empty when it could.
    const QString &readError() const { return m_readError; }

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Whether value, written as it stands, reads back the same: reading trims
    // blanks and drops one pair of surrounding quotes. writeString puts any other
    // value in one more pair of quotes, so that it reads back the same too.
    static bool readsBackUnchanged(const QString &value);
    // Any non-zero integer is true; a value that is not an integer gives the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    // "nan", "inf" and numbers beyond a double are no numbers: they give the default.
    double readFloat(const QString &section, const QString &key, double def) const;

    // Control characters other than blanks are left out of the value.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Shortest decimal form: 60 rather than 60.0.
    void writeFloat(const QString &section, const QString &key, double value);
    void deleteKey(const QString &section, const QString &key);

    // Writes the text back; throws GlucalogError naming the file when it cannot,
    // or when the file was there but could not be read (every other key would be lost).
    void save(SaveLinks links = SaveLinks::Follow) const;
    // The text save() writes.
    QByteArray toBytes() const;

private:
    void parse(const QByteArray &bytes);

    struct Location
    {
        int sectionLine = -1; // line of "[Section]", -1 when missing
        int sectionEnd = -1;  // first line after the section's last non-blank line
        int keyLine = -1;     // line of the key, -1 when missing
    };
    Location locate(const QString &section, const QString &key) const;
    // Views into the line: looking a key up copies nothing.
    static QStringView sectionName(QStringView line, bool *isSection);
    static QStringView keyName(QStringView line, bool *isKey);

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\r\n");
    bool m_existed = false;
    QString m_readError;
};

} // namespace glucalog
