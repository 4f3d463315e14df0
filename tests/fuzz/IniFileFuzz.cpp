// The INI engine: any file text, then edits, then save and reload.
//
// Input: the file's bytes, then the edits as Latin-1 text "section|key|value|..."
// in the last n bytes before the final byte n (n < 128).
#include "FuzzSupport.h"
#include "store/IniFile.h"

#include <QList>
#include <QStringList>

#include <cmath>
#include <cstdint>

using namespace glucalog;

namespace {

struct Edit
{
    QString section;
    QString key;
    QString value;
};

// Sections and keys are the program's own names: letters, digits, inner blanks.
QString nameOf(const QString &text, const char *fallback)
{
    QString name;
    for (const QChar c : text) {
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_')))
            name += c;
    }
    name = name.trimmed();
    return name.isEmpty() ? QLatin1String(fallback) : name;
}

// Values may be anything on one line.
QString valueOf(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// What a value reads back as: control characters other than blanks are left out.
QString storedForm(QString value)
{
    value.removeIf([](QChar c) { return (c < QChar(0x20) && !(c >= QChar(0x09) && c <= QChar(0x0D))) || c == QChar(0x7F); });
    return value;
}

bool samePlace(const Edit &a, const Edit &b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0
           && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

QStringList readAll(const IniFile &ini, const QList<Edit> &places)
{
    QStringList values;
    for (const Edit &p : places)
        values.append(ini.hasKey(p.section, p.key) ? ini.readString(p.section, p.key, QString()) : QString());
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const size_t editSize = std::min<size_t>(data[size - 1] & 0x7F, size - 1);
    const QByteArray fileBytes = fuzz::bytesOf(data, size - 1 - editSize);
    const QStringList fields = QString::fromLatin1(fuzz::bytesOf(data + size - 1 - editSize, editSize))
                                   .split(QLatin1Char('|'));

    QList<Edit> edits;
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3)
        edits.append({nameOf(fields[i], "S"), nameOf(fields[i + 1], "K"), valueOf(fields[i + 2])});
    // Places the program reads, whatever the edits touch.
    QList<Edit> places = edits;
    places.append({QStringLiteral("System"), QStringLiteral("LangType"), QString()});
    places.append({QStringLiteral("Patient Info"), QStringLiteral("Name"), QString()});

    IniFile ini = IniFile::fromBytes(fileBytes);
    QStringList expected = readAll(ini, places);
    for (const Edit &e : edits) {
        if (e.value.startsWith(QLatin1Char('-'))) {
            ini.deleteKey(e.section, e.key);
        } else if (e.value.startsWith(QLatin1Char('#'))) {
            const int number = static_cast<int>(qHash(e.value));
            ini.writeInteger(e.section, e.key, number);
            FUZZ_CHECK(ini.readInteger(e.section, e.key, number + 1) == number);
        } else if (e.value.startsWith(QLatin1Char('.'))) {
            const double number = static_cast<double>(qHash(e.value)) / 7.0;
            ini.writeFloat(e.section, e.key, number);
            FUZZ_CHECK(ini.readFloat(e.section, e.key, -1) == number);
        } else {
            ini.writeString(e.section, e.key, e.value);
            FUZZ_CHECK(ini.readString(e.section, e.key, QString()) == storedForm(e.value));
        }
        // An edit touches its own key only.
        const QStringList now = readAll(ini, places);
        for (qsizetype i = 0; i < places.size(); ++i)
            FUZZ_CHECK(samePlace(places[i], e) || now[i] == expected[i]);
        expected = now;
    }

    // Saved and read again, the file reads the same, and saves the same.
    const QByteArray saved = ini.toBytes();
    const IniFile reloaded = IniFile::fromBytes(saved);
    FUZZ_CHECK(readAll(reloaded, places) == expected);
    for (const Edit &p : places)
        FUZZ_CHECK(reloaded.hasKey(p.section, p.key) == ini.hasKey(p.section, p.key));
    FUZZ_CHECK(reloaded.toBytes() == saved);
    return 0;
}
