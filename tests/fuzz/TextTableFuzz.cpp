// The text decoder and the language-file loader on any bytes.
#include "FuzzSupport.h"
#include "store/TextCodec.h"
#include "store/TextTable.h"

#include <QStringDecoder>

#include <cstdint>

using namespace glucalog;

namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes); // decodes only when taken as a QString
    Q_UNUSED(text);
    return !utf8.hasError();
}

void checkDecoded(const QByteArray &bytes, const QString &text)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Two bytes a character, a lone last byte at most one more.
        FUZZ_CHECK(text.size() <= (bytes.size() - 2 + 1) / 2 + 1);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Qt's decoder drops a second mark right behind the first as well.
        QByteArray rest = bytes.mid(3);
        if (rest.startsWith("\xEF\xBB\xBF"))
            rest.remove(0, 3);
        if (isValidUtf8(rest))
            FUZZ_CHECK(text.toUtf8() == rest);
    } else if (isValidUtf8(bytes)) {
        FUZZ_CHECK(text.toUtf8() == bytes);
    } else {
        // Windows-1252: one character a byte, each telling its byte again.
        FUZZ_CHECK(text.size() == bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes.at(i));
            FUZZ_CHECK((b < 0x80 || b > 0x9F) ? text.at(i).unicode() == b : text.at(i).unicode() >= 0x80);
        }
    }
}

// Lines hold no line break, and with the breaks put back give the text again.
void checkLines(const QString &text, const QStringList &lines)
{
    QString joined;
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        joined += line;
    }
    QString withoutBreaks = text;
    withoutBreaks.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    FUZZ_CHECK(joined == withoutBreaks);

    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')
            || (text.at(i) == QLatin1Char('\r') && (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++breaks;
    }
    const bool openLast = !text.isEmpty() && !text.endsWith(QLatin1Char('\r')) && !text.endsWith(QLatin1Char('\n'));
    FUZZ_CHECK(lines.size() == breaks + (openLast ? 1 : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = decodeText(bytes);
    checkDecoded(bytes, text);
    const QStringList lines = splitLines(text);
    checkLines(text, lines);

    TextTable table;
    int changes = 0;
    QObject::connect(&table, &TextTable::changed, [&] { ++changes; });
    table.loadBytes(bytes);
    FUZZ_CHECK(changes == 1);
    FUZZ_CHECK(table.lines() == lines);
    // A line the file lacks is empty, or English for our own lines.
    for (int n = 0; n <= TextLine::LastUsed + 1; ++n)
        FUZZ_CHECK(table.text(n) == (n < lines.size() && !lines.at(n).isEmpty() ? lines.at(n)
                                                                                 : TextTable::text(QStringList(), n)));
    FUZZ_CHECK(table.text(-1).isEmpty());
    return 0;
}
