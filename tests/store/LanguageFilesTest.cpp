#include "store/TextTable.h"

#include "store/Errors.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>

using namespace glucalog;

namespace {

QString shippedFile(const QString &languageName)
{
    return QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/") + languageName
           + QStringLiteral(".lng");
}

// Format placeholders in the order they appear; a translation that drops or
// reorders one would print the wrong value or garbage.
std::string placeholders(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("%[-0-9.]*[sdfu]|%\\d"));
    QStringList found;
    for (auto it = pattern.globalMatch(line); it.hasNext();)
        found.append(it.next().captured());
    return found.join(QLatin1Char(' ')).toStdString();
}

class LanguageFile : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(LanguageFile, IsACompleteTranslationOfTheEnglishFile)
{
    const QString path = shippedFile(languageName(GetParam()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " is missing";
    const QByteArray bytes = file.readAll();
    // Without the mark the program would read the file in the system code page.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no UTF-8 byte-order mark";

    TextTable english;
    ASSERT_NO_THROW(english.loadFile(shippedFile(QStringLiteral("English"))));
    ASSERT_GE(english.count(), TextLine::LastUsed + 1);

    TextTable table;
    try {
        table.loadFile(path);
    } catch (const GlucalogError &e) {
        FAIL() << e.what();
    }
    ASSERT_GE(table.count(), TextLine::LastUsed + 1);

    for (int n = 0; n <= TextLine::LastUsed; ++n) {
        const QString line = table.text(n);
        const QString englishLine = english.text(n);
        if (!englishLine.isEmpty()) {
            EXPECT_FALSE(line.trimmed().isEmpty()) << "line " << n << " is empty";
        }
        EXPECT_FALSE(line.contains(QChar::ReplacementCharacter))
            << "line " << n << " is not valid UTF-8";
        EXPECT_EQ(placeholders(line), placeholders(englishLine)) << "line " << n;
    }
    // The translations keep the trailing space that the English caption has.
    EXPECT_TRUE(table.text(12).endsWith(QLatin1Char(' '))) << "line 12 lost its trailing space";
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFile, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return languageName(info.param).toStdString();
                         });
