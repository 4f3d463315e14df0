#include "store/IniFile.h"

#include "store/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

// Reading trims blanks and drops a pair of quotes; a value with either at its
// ends is written so that it still reads back as it was, after a save too.
TEST(IniFile, EveryOneLineValueReadsBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    const QStringList values = {QStringLiteral("plain"), QStringLiteral("\"Q\""), QStringLiteral("'Q'"),
                                QStringLiteral(" Bob "), QStringLiteral("  "), QStringLiteral("\"\"Q\"\""),
                                QStringLiteral("\"a\" and \"b\""), QStringLiteral("\""), QStringLiteral("'x\""),
                                QString()};
    IniFile ini(path);
    for (int i = 0; i < values.size(); ++i)
        ini.writeString(QStringLiteral("S"), QString::number(i), values[i]);
    ini.save();

    const IniFile reloaded(path);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(reloaded.readString(QStringLiteral("S"), QString::number(i), QStringLiteral("?")), values[i])
            << values[i].toStdString();
    // A value that needs no quotes gets none: other readers see it as it is.
    IniFile plain = IniFile::fromBytes(QByteArray());
    plain.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a b"));
    EXPECT_EQ(plain.toBytes(), QByteArray("[S]\r\nK=a b\r\n"));
}

// An editor that puts a byte-order mark before one already there leaves a
// U+FEFF in front of the first line: it must not hide the first section, nor
// go away one at a time with each save.
TEST(IniFile, ExtraByteOrderMarksBeforeTheFirstLineAreDropped)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray utf16Bom = "\xFF\xFE";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8, doubled", bom + bom + "[system]\r\nHID=GLC\r\n"},
        {"utf-8, three", bom + bom + bom + "[system]\r\nHID=GLC\r\n"},
        {"utf-16, doubled", utf16Bom + QByteArray("\xFF\xFE", 2)
                                + QByteArray::fromRawData(reinterpret_cast<const char *>(u"[system]\r\nHID=GLC\r\n"),
                                                          19 * 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(ini.readString(QStringLiteral("system"), QStringLiteral("HID"), QString()), QStringLiteral("GLC"));
        const QByteArray saved = ini.toBytes();
        EXPECT_TRUE(saved.startsWith("[system]")) << saved.toStdString();
        EXPECT_EQ(IniFile::fromBytes(saved).toBytes(), saved);
    }
}

// Control characters are no text: a file holding one cannot be read, and a
// write leaves them out, so that what we save always reads again. Blanks,
// tabs and text in any script are text.
TEST(IniFile, ControlCharactersMakeNoTextAndAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    const auto put = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"Tabs, form feed, any script", "[S]\r\nK=a\tb\f\r\nN=Zo\xC3\xAB \xE0\xB8\x81\r\n", true},
        {"Nul", QByteArray("[S]\r\nK=a\0b\r\n", 12), false},
        {"Escape", "[S]\r\nK=\x1b[31m\r\n", false},
        {"Delete", "[S]\r\nK=a\x7f\r\n", false},
        {"Windows-1252 with a control byte", "[S]\r\nK=\xe9\x01\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(c.bytes);
        const IniFile ini(path);
        EXPECT_EQ(ini.unreadable(), !c.text);
        if (!c.text) {
            EXPECT_EQ(ini.readError(), "Could not read \"" + path + "\": it is not a text file");
            EXPECT_FALSE(ini.hasKey("S", "K"));
            EXPECT_THROW(ini.save(), GlucalogError);
        }
    }

    QFile::remove(path);
    IniFile ini(path);
    ini.writeString("S", "K", QStringLiteral("a\x01" "b\x1b\x7f\tc"));
    ini.save();
    const IniFile reloaded(path);
    EXPECT_FALSE(reloaded.unreadable()) << reloaded.readError().toStdString();
    EXPECT_EQ(reloaded.readString("S", "K", "?"), "ab\tc");
}
