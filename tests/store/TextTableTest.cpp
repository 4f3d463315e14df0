/*
 * Checks a table of numbered texts, from its built-in English lines to the language files that
 * replace them. Most tests with files write exact bytes into a temporary folder, load them and
 * read texts back by number or as a whole list. A good load replaces the list and then signals,
 * while a failed one throws and changes nothing. A number without an entry reads as empty unless
 * the table has a fallback text for it.
 */
#include "store/TextTable.h"

#include "store/Errors.h"
#include "store/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

class TextTableFiles : public ::testing::Test
{
protected:
    // A failed write only records a failure and the path is returned regardless, so the test runs
    // on. The file closes on return, which flushes the bytes before the caller opens the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

// An unreadable file gives an empty list and leaves bytesOut untouched, so a caller has to check
// the size before it indexes. The raw bytes show the byte order mark and line ends, which the
// decoded lines lack.
QStringList shippedEnglishLines(QByteArray *bytesOut = nullptr)
{
    QFile file(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytesOut)
        *bytesOut = bytes;
    TextTable table;
    table.loadFile(file.fileName());
    return table.lines();
}

} // namespace

TEST(TextTable, StartsWithTheBuiltInEnglishLines)
{
    const TextTable table;
    EXPECT_EQ(table.count(), 142);
    struct Case { int line; const char *text; };
    // The misspelled texts are expected as they stand. With 142 entries the last index is 141, so
    // 142 and -1 probe just outside both ends.
    const Case cases[] = {
        {0, "12h(AM/PM)"}, {12, "All "}, {31, "Defualt"}, {34, "Defulat Printer"},
        {67, "Italy"}, {98, "Poland"}, {108, "Orvex Diabetes Management Software v1.0"},
        {125, "The user setting is updated. Data saved."}, {141, "Yes"},
        {TextLine::Connecting, "Connecting"}, {TextLine::IdUpdateComplete, "ID Update complete."},
        {TextLine::Ready, "Ready"}, {TextLine::Searching, "Searching"},
        // Past the built-in lines, and out of range, there is no text.
        {TextLine::UnitMismatch, ""}, {TextLine::SaveFolderEmpty, ""}, {142, ""}, {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.text(c.line), QString::fromLatin1(c.text)) << "line " << c.line;
}

TEST(TextTable, LanguageNumbersNameTheFiles)
{
    const char *const names[] = {"English", "French", "German", "Italian", "Korean", "Polish",
                                 "Portuguese", "Spanish", "Netherlandish", "Czech", "Thai"};
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(languageName(n), QString::fromLatin1(names[n])) << n;
    EXPECT_EQ(languageName(11), "English");
    EXPECT_EQ(languageName(-1), "English");
}

TEST_F(TextTableFiles, UnknownLanguageNumberLoadsTheEnglishFile)
{
    write(QStringLiteral("English.lng"), "zero\r\none\r\n");
    write(QStringLiteral("Thai.lng"), "thai\r\n");
    TextTable table;
    const AppPaths paths{dir.path(), QStringLiteral("Orvex VEV")};

    table.loadLanguage(paths, 10);
    EXPECT_EQ(table.lines(), QStringList{"thai"});
    // Number 11 has no name of its own and resolves to English.lng. Its two entries replace the
    // Thai one, and the final line end adds no third.
    table.loadLanguage(paths, 11);
    EXPECT_EQ(table.lines(), (QStringList{"zero", "one"}));
}

TEST_F(TextTableFiles, ShortFileLeavesLaterEntriesEmpty)
{
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "text " + QByteArray::number(i) + "\r\n";
    TextTable table;
    table.loadFile(write(QStringLiteral("short.lng"), bytes));

    // Numbers from 100 on read as empty although the built-in list reaches 141, because a load
    // replaces that list and does not merge with it.
    EXPECT_EQ(table.count(), 100);
    EXPECT_EQ(table.text(0), "text 0");
    EXPECT_EQ(table.text(99), "text 99");
    EXPECT_EQ(table.text(100), "");
    EXPECT_EQ(table.text(TextLine::Ready), "");
    EXPECT_EQ(table.text(TextLine::Searching), "");
    // Our own report lines that a file made before them lacks read in English.
    EXPECT_EQ(table.text(TextLine::PageOfPages), "Page %1 / %2");
    EXPECT_EQ(table.text(TextLine::PieHypo), "Hypoglycemia");
    EXPECT_EQ(table.text(TextLine::PlotOuterBand + 1), "");
}

TEST_F(TextTableFiles, EncodingsAndLineEndsGiveTheSameEntries)
{
    // The trailing space and the empty third entry have to survive: texts are found by position,
    // so a dropped blank line would move Searching from 3 to 2.
    const QString text = QStringLiteral("12h(AM/PM)\r\nAll \r\n\r\nSearching\r\n");
    const QStringList expected{"12h(AM/PM)", "All ", "", "Searching"};
    const auto encode = [&](QStringConverter::Encoding encoding) {
        QStringEncoder encoder(encoding);
        // QStringEncoder returns a lazy object that refers to the encoder; converting it here does
        // the work before the encoder goes out of scope. It writes no byte order mark by default,
        // so the cases prepend theirs.
        return QByteArray(encoder.encode(text));
    };
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"utf8_bom", "\xEF\xBB\xBF" + encode(QStringConverter::Utf8)},
        {"utf16le_bom", "\xFF\xFE" + encode(QStringConverter::Utf16LE)},
        {"utf16be_bom", "\xFE\xFF" + encode(QStringConverter::Utf16BE)},
        {"ascii_crlf", text.toLatin1()},
        {"ascii_lf", "12h(AM/PM)\nAll \n\nSearching"},
        {"ascii_cr", "12h(AM/PM)\rAll \r\rSearching\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextTable table;
        table.loadFile(write(QString::fromLatin1(c.name) + ".lng", c.bytes));
        EXPECT_EQ(table.lines(), expected);
    }
}

TEST_F(TextTableFiles, UnmarkedTextIsUtf8WhenValidElseWindows1252)
{
    TextTable table;
    // 0xE9 followed by a carriage return is not valid UTF-8, so the file is read as Windows-1252.
    // Byte 0x80 tells that apart from Latin-1, where it is a control character and not the euro
    // sign.
    table.loadFile(write(QStringLiteral("cp1252.lng"), "Caf\xE9\r\n\x80 5\r\n"));
    EXPECT_EQ(table.lines(), (QStringList{QStringLiteral("Caf\u00E9"), QStringLiteral("\u20AC 5")}));

    table.loadFile(write(QStringLiteral("utf8.lng"), "Caf\xC3\xA9\r\n\xE2\x82\xAC 5\r\n"));
    EXPECT_EQ(table.lines(), (QStringList{QStringLiteral("Caf\u00E9"), QStringLiteral("\u20AC 5")}));
}

TEST_F(TextTableFiles, FailedLoadThrowsAndKeepsEntriesAndStaysQuiet)
{
    TextTable table;
    int notified = 0;
    QObject::connect(&table, &TextTable::changed, [&] { ++notified; });

    const QString missing = dir.filePath(QStringLiteral("Missing.lng"));
    try {
        table.loadFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
        // Opening the same path again yields the system's own error text, so the expectation holds
        // whatever its wording.
        QFile probe(missing);
        EXPECT_FALSE(probe.open(QIODevice::ReadOnly));
        EXPECT_TRUE(e.message().contains(probe.errorString())) << e.message().toStdString();
    }
    EXPECT_EQ(table.lines(), TextTable::builtInLines());
    EXPECT_EQ(notified, 0);

    // A list other than the built-in one shows that later failures keep the last loaded entries
    // and do not reset to the defaults.
    table.loadFile(write(QStringLiteral("first.lng"), "first\r\n"));
    EXPECT_EQ(notified, 1);
    // A folder by the file's name cannot be read as text either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.lng")));
    EXPECT_THROW(table.loadFile(dir.filePath(QStringLiteral("Folder.lng"))), GlucalogError);
    EXPECT_THROW(table.loadLanguage(AppPaths{dir.path(), QStringLiteral("x")}, 3), GlucalogError);
    EXPECT_EQ(table.lines(), QStringList{"first"});
    EXPECT_EQ(notified, 1);
}

TEST_F(TextTableFiles, EverySuccessfulLoadNotifies)
{
    TextTable table;
    int notified = 0;
    QObject::connect(&table, &TextTable::changed, [&] {
        ++notified;
        EXPECT_EQ(table.text(0), "new"); // the entries are in place when screens re-read
    });
    const QString path = write(QStringLiteral("same.lng"), "new\r\n");
    // The second load brings identical entries, which must not suppress the signal.
    table.loadFile(path);
    table.loadFile(path);
    EXPECT_EQ(notified, 2);
}

TEST(TextTable, ShippedEnglishFileIsCompleteAndMatchesTheBuiltIns)
{
    QByteArray bytes;
    const QStringList lines = shippedEnglishLines(&bytes);
    // Stops the test on a short or unreadable file, since the at() calls below need every index up
    // to LastUsed.
    ASSERT_GE(lines.size(), TextLine::LastUsed + 1);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The file spells "Default" right where the built-in lines keep their misspellings.
    QStringList builtIn = TextTable::builtInLines();
    const QHash<int, QString> corrected = {
        {31, "Default"}, {32, "Default Unit"}, {33, "Default Display"}, {34, "Default Printer"}};
    for (auto it = corrected.begin(); it != corrected.end(); ++it) {
        // Makes sure the built-in entry is still misspelled before the copy is corrected; once a
        // built-in spelling changes, its row in the map has to go.
        EXPECT_TRUE(builtIn.at(it.key()).startsWith("Defualt") || builtIn.at(it.key()).startsWith("Defulat"));
        builtIn[it.key()] = it.value();
    }
    EXPECT_EQ(lines.mid(0, TextLine::BuiltInCount), builtIn);
    for (int n = 0; n <= TextLine::LastUsed; ++n)
        EXPECT_FALSE(lines.at(n).isEmpty()) << "line " << n;
    // The warnings that must be read without a language file say what the file says.
    const TextTable none;
    for (int n = TextLine::SettingsFileUnreadable; n <= TextLine::NotAPatientFile; ++n)
        EXPECT_EQ(none.text(n), lines.at(n)) << "line " << n;
}
