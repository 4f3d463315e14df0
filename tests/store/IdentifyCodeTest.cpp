/*
 * Checks a character test, a default code and a writer that stores a code under HID in the
 * [system] section of an INI file. The character test runs once per table entry. The file tests
 * share a fixture that gives each one its own temporary folder: they seed the file with raw bytes
 * where one must already exist, call writeIdentifyCode, then compare the bytes or read the key
 * back through IniFile.
 */
#include "store/IdentifyCode.h"

#include "store/Errors.h"
#include "store/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

struct CharacterCase
{
    // Becomes part of the generated test's name, so it must be unique in the table and hold just
    // letters and digits.
    const char *name;
    char16_t c;
    bool allowed;
};

class IdentifyCodeCharacter : public ::testing::TestWithParam<CharacterCase>
{
};

TEST_P(IdentifyCodeCharacter, OnlyDigitsAndAsciiLetters)
{
    EXPECT_EQ(isIdentifyCodeCharacter(QChar(GetParam().c)), GetParam().allowed);
}

// Besides the ends of the three allowed ranges, the table holds their direct neighbours: '@' is
// 0x40 and 'A' is 0x41, so a range check that is off by one fails here. The non-ASCII letters and
// the Arabic-Indic digit would pass Qt's own isLetterOrNumber, which is why that test cannot stand
// in for this one.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentifyCodeCharacter,
    ::testing::Values(CharacterCase{"Digit0", u'0', true}, CharacterCase{"Digit9", u'9', true},
                      CharacterCase{"UpperA", u'A', true}, CharacterCase{"UpperZ", u'Z', true},
                      CharacterCase{"LowerA", u'a', true}, CharacterCase{"LowerZ", u'z', true},
                      CharacterCase{"Space", u' ', false}, CharacterCase{"Period", u'.', false},
                      CharacterCase{"Tilde", u'~', false}, CharacterCase{"Slash", u'/', false},
                      CharacterCase{"AtBeforeA", u'@', false}, CharacterCase{"BracketAfterZ", u'[', false},
                      CharacterCase{"BacktickBeforeLowerA", u'`', false},
                      CharacterCase{"BraceAfterLowerZ", u'{', false}, CharacterCase{"ColonAfter9", u':', false},
                      CharacterCase{"EAcute", u'\u00e9', false}, CharacterCase{"SharpS", u'\u00df', false},
                      CharacterCase{"FullwidthA", u'\uff21', false},
                      CharacterCase{"ArabicIndicDigit", u'\u0663', false},
                      CharacterCase{"Backspace", u'\b', false}, CharacterCase{"Nul", u'\0', false}),
    [](const ::testing::TestParamInfo<CharacterCase> &info) { return std::string(info.param.name); });

TEST(IdentifyCode, DefaultIsThreeCodeCharacters)
{
    const QString code = defaultIdentifyCode();
    ASSERT_EQ(code.size(), 3);
    for (const QChar c : code)
        EXPECT_TRUE(isIdentifyCodeCharacter(c)) << qPrintable(code);
}

class IdentifyCodeFile : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Orvex VEV.INI")); }

    // A file that cannot be opened gives an empty array, so a missing file fails a comparison with
    // non-empty text instead of stopping the test.
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeContents(const QByteArray &bytes) const
    {
        // The local QFile closes on return, so the bytes are on disk before the code under test
        // opens the same path.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(IdentifyCodeFile, MissingFileIsCreatedWithTheOneKey)
{
    writeIdentifyCode(path(), QStringLiteral("GLC"));
    EXPECT_EQ(contents(), QByteArray("[system]\r\nHID=GLC\r\n"));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("system"), QStringLiteral("HID"), QString()),
              QStringLiteral("GLC"));
}

TEST_F(IdentifyCodeFile, ExistingFileChangesOnlyHid)
{
    // The first section has an HID of its own that must survive. In [System] both the section and
    // the key differ in case from what is written, yet must be matched rather than added a second
    // time.
    const QByteArray before = "[Default]\r\nGraph=1\r\nHID=notThisOne\r\n\r\n"
                              "[System]\r\nUserTyper=0\r\nhid=OLD\r\nSave Folder=/data/Data Files\r\n\r\n"
                              "[Report]\r\nDeviation=1\r\nPie=0\r\n";
    writeContents(before);

    writeIdentifyCode(path(), QStringLiteral("Q7z"));

    QByteArray expected = before;
    // The replacement is case-sensitive and hits one line. The key takes the writer's spelling
    // while the [System] header keeps its own.
    expected.replace("hid=OLD", "HID=Q7z");
    EXPECT_EQ(contents(), expected);
}

TEST_F(IdentifyCodeFile, SectionWithoutHidGetsTheKeyAtItsEnd)
{
    writeContents("[System]\r\nDefUnit=1\r\n\r\n[Report]\r\nPie=0\r\n");
    writeIdentifyCode(path(), QStringLiteral("A1"));
    // The new key goes above the blank line that separates the sections, not below it.
    EXPECT_EQ(contents(), QByteArray("[System]\r\nDefUnit=1\r\nHID=A1\r\n\r\n[Report]\r\nPie=0\r\n"));
}

TEST_F(IdentifyCodeFile, ShortCodeIsWrittenAsIs)
{
    writeIdentifyCode(path(), QStringLiteral("GC"));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("system"), QStringLiteral("HID"), QStringLiteral("x")),
              QStringLiteral("GC"));
}

TEST_F(IdentifyCodeFile, MainProgramReadsTheCodeUnderSystem)
{
    writeIdentifyCode(path(), QStringLiteral("9bX"));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("System"), QStringLiteral("HID"), QString()),
              QStringLiteral("9bX"));
}

TEST_F(IdentifyCodeFile, UnwritableFolderThrowsAndCreatesNothing)
{
    // The parent folder does not exist, so the file cannot be created; the writer must not make
    // the folder itself.
    const QString inMissingFolder = dir.filePath(QStringLiteral("missing/Orvex VEV.INI"));
    EXPECT_THROW(writeIdentifyCode(inMissingFolder, QStringLiteral("GLC")), GlucalogError);
    EXPECT_FALSE(QFile::exists(inMissingFolder));
}

} // namespace
