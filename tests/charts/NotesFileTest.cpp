/*
 * Checks the notes kept beside a reading file: how screen and code choose the extension, how the
 * path is formed, which bytes are written and which encodings are read. The byte tests work in
 * memory; the last two use a temporary folder that is removed when the test ends.
 */
#include "charts/NotesFile.h"
#include "store/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

TEST(NotesFile, ExtensionsPerScreenAndCode)
{
    const struct
    {
        NotesScreen screen;
        const char *extensions[3];
    } cases[] = {
        {NotesScreen::Trend, {".D24", ".DW", ".DP"}},
        {NotesScreen::Dot, {".A24", ".AW", ".AP"}},
        {NotesScreen::Pie, {".PW", ".PN", ".PA"}},
    };
    for (const auto &c : cases) {
        for (int code = 0; code < 3; ++code)
            EXPECT_EQ(notesExtension(c.screen, code), QString::fromLatin1(c.extensions[code]));
        // Codes run from 0 to 2; a code on either side gives an empty extension.
        EXPECT_TRUE(notesExtension(c.screen, 3).isEmpty());
        EXPECT_TRUE(notesExtension(c.screen, -1).isEmpty());
    }
}

TEST(NotesFile, PathReplacesTheReadingFilesExtension)
{
    EXPECT_EQ(notesFilePath(QStringLiteral("/save/0001 Ann/20090101_20090315.CSV"), NotesScreen::Dot, 1),
              QStringLiteral("/save/0001 Ann/20090101_20090315.AW"));
    // Only the last extension goes; a dot in a folder is not one.
    EXPECT_EQ(notesFilePath(QStringLiteral("/a.b/file.x.CSV"), NotesScreen::Trend, 0), QStringLiteral("/a.b/file.x.D24"));
    EXPECT_EQ(notesFilePath(QStringLiteral("/a.b/file"), NotesScreen::Pie, 2), QStringLiteral("/a.b/file.PA"));
    EXPECT_TRUE(notesFilePath(QString(), NotesScreen::Trend, 0).isEmpty());
    // An invalid code empties the whole path, so no caller gets a file name without its extension.
    EXPECT_TRUE(notesFilePath(QStringLiteral("/a/b.CSV"), NotesScreen::Trend, 5).isEmpty());
}

TEST(NotesFile, EncodesUtf16LeWithMarkAndCrLf)
{
    const QByteArray bytes = encodeNotes(QStringLiteral("A\u00e9\nB\r\nC"));
    // The explicit length of 22 is needed because the text is full of zero bytes, where a plain C
    // string would end. Every line ends in CR LF, the last one included, and the CR LF already in
    // the input is not doubled.
    const QByteArray expected("\xFF\xFE"
                              "A\0\xE9\0\r\0\n\0"
                              "B\0\r\0\n\0"
                              "C\0\r\0\n\0",
                              22);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    // Empty notes are just the mark, with no line end.
    EXPECT_EQ(encodeNotes(QString()), QByteArray("\xFF\xFE", 2));
}

TEST(NotesFile, DecodesEveryMarkedEncodingAndEightBitText)
{
    const QString text = QStringLiteral("Caf\u00e9\nline 2");
    // The line end that encoding adds after the last line is taken off again, so a round trip does
    // not grow the text.
    EXPECT_EQ(decodeNotes(encodeNotes(text)), text);
    EXPECT_EQ(decodeNotes(QByteArray("\xFE\xFF\0C\0\xE9\0\r\0\n\0x", 12)), QStringLiteral("C\u00e9\nx"));
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(decodeNotes(QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9\r\nline 2\r\n")), text);
    EXPECT_EQ(decodeNotes(QByteArray("Caf\xE9\r\nline 2")), text);
}

TEST(NotesFile, WritesAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.DW"));
    // A file that does not exist reads as empty notes and does not throw.
    EXPECT_TRUE(readNotesFile(path).isEmpty()); // no file yet
    writeNotesFile(path, QStringLiteral("first"));
    // The second write replaces the first text; it is not appended.
    writeNotesFile(path, QStringLiteral("second\nline"));
    EXPECT_EQ(readNotesFile(path), QStringLiteral("second\nline"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(QByteArray("\xFF\xFE" "s\0", 4)));
}

TEST(NotesFile, WriteFailureIsReported)
{
    QTemporaryDir dir;
    // Writing does not create the folders on the path.
    EXPECT_THROW(writeNotesFile(dir.filePath(QStringLiteral("missing/folder/r.DW")), QStringLiteral("x")),
                 GlucalogError);
}

} // namespace
