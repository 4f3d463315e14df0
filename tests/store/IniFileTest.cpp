#include "store/IniFile.h"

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
