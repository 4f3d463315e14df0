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
