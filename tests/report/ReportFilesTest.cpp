/*
 * Checks how the report export names its files, which folders and names it refuses, and which
 * printer it picks. A base name is made first from folder, patient and time, and the picture and
 * PDF names are built on it. Folder and name are already checked while the base name is made, so
 * an export can fail before it has written a page. Refusals are compared by their message text, so
 * the user is told which folder or name was at fault.
 */
#include "report/ReportFiles.h"

#include "store/Errors.h"
#include "support/ReportSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace glucalog;

namespace {

// Appears in the names as 20090315143000: year, month, day, hour, minute and second without
// separators.
const DateTime kStamp = *dt::encode(2009, 3, 15, 14, 30, 0);

} // namespace

TEST(ReportFiles, PictureNamesJoinFolderPatientAndStamp)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A folder given with a trailing slash must yield the same names, without a doubled slash.
    for (const QString &given : {folder, folder + "/"}) {
        const QString base = reportBaseName(given, "1234-5678-9012-3456", "Noname", kStamp, TextTable());
        EXPECT_EQ(base, folder + "/1234-5678-9012-3456_Noname_20090315143000");
        EXPECT_EQ(reportPictureName(base, 2), folder + "/1234-5678-9012-3456_Noname_20090315143000_2.jpg");
        EXPECT_EQ(reportPdfName(base), folder + "/1234-5678-9012-3456_Noname_20090315143000.pdf");
    }
    // A blank is an ordinary character of a file name.
    EXPECT_EQ(reportBaseName(folder, "1", "Anna Lee", kStamp, TextTable()), folder + "/1_Anna Lee_20090315143000");
    // The editor keeps an empty name: its part stays empty, the export goes on.
    EXPECT_EQ(reportPictureName(reportBaseName(folder, "1", "", kStamp, TextTable()), 1),
              folder + "/1__20090315143000_1.jpg");
}

// A name is part of the file name as it stands, whatever placeholders it seems to hold.
TEST(ReportFiles, PercentSignsInANameStayAsTheyAre)
{
    QTemporaryDir dir;
    // Names built with chained QString::arg calls would break here: a "%2" inside the patient name
    // would be filled by the next argument. The ID "1%1" tests the same for the first part.
    for (const char *name : {"A%1B%2", "%2%1", "100%", "%L1 %n", "A%1B"}) {
        SCOPED_TRACE(name);
        const QString base = reportBaseName(dir.path(), "1%1", QLatin1String(name), kStamp, TextTable());
        EXPECT_EQ(reportPictureName(base, 3), dir.path() + "/1%1_" + QLatin1String(name) + "_20090315143000_3.jpg");
        EXPECT_EQ(reportPdfName(base), dir.path() + "/1%1_" + QLatin1String(name) + "_20090315143000.pdf");
    }
}

TEST(ReportFiles, AMissingFolderOrAnUnusableNameIsRefusedWithItsName)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    const std::string folderError = test::failureOf([&] { reportBaseName(missing, "1", "Anna", kStamp, TextTable()); });
    EXPECT_NE(folderError.find(missing.toStdString()), std::string::npos) << folderError;
    EXPECT_FALSE(QDir(missing).exists()) << "the chosen folder must not be made behind the user's back";

    const std::string nameError = test::failureOf([&] { reportBaseName(dir.path(), "1", "../Anna", kStamp, TextTable()); });
    // The message holds the name of the first picture, "_1.jpg" included, although only the base
    // name was asked for: the check is made on a full file name.
    EXPECT_NE(nameError.find("1_../Anna_20090315143000_1.jpg"), std::string::npos) << nameError;
}

// No folder set, or a file where the folder should be: each is said as it is.
TEST(ReportFiles, AnUnsetFolderOrAFileInItsPlaceIsSaidSo)
{
    TextTable texts;
    // The real English texts are loaded so that the messages can be compared whole with their own
    // lines.
    texts.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    EXPECT_EQ(test::failureOf([&] { reportBaseName(QString(), "1", "Anna", kStamp, texts); }),
              texts.text(TextLine::TransferFolderNotSet).toStdString());
    QTemporaryDir dir;
    const QString file = dir.filePath("User Files");
    // The temporary QFile closes at the end of the statement and leaves an empty file where a
    // folder is expected.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(test::failureOf([&] { reportBaseName(file, "1", "Anna", kStamp, texts); }),
              texts.text(TextLine::TransferFolderNotAFolder).arg(file).toStdString());
    // The comparison above would also hold if the text were missing on both sides; this makes sure
    // the line has its real wording.
    EXPECT_NE(texts.text(TextLine::TransferFolderNotAFolder).indexOf("is not a folder"), -1);
}

TEST(ReportFiles, ThePrinterByIndexOrTheDefaultNeverNone)
{
    const QStringList two = {"Office", "Ward"};
    struct Case
    {
        QStringList printers;
        QString defaultPrinter;
        int index;
        std::optional<QString> chosen;
    };
    // Index -1 asks for the default printer, 0 and up pick from the list. Index 2 of two printers
    // is refused although a default exists: a wrong index does not fall back to "Ward".
    const Case cases[] = {
        {two, "Ward", -1, "Ward"},
        {two, "Ward", 0, "Office"},
        {two, "", 1, "Ward"},
        {two, "", -1, std::nullopt},   // no default printer
        {two, "Ward", 2, std::nullopt},  // the index names no printer
        {two, "Ward", -2, std::nullopt},
        {{}, "", -1, std::nullopt},    // none installed
        {{}, "", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.printers.join(',').toStdString() << " default "
                                        << c.defaultPrinter.toStdString() << " index " << c.index);
        if (c.chosen)
            EXPECT_EQ(chooseReportPrinter(c.printers, c.defaultPrinter, c.index), *c.chosen);
        else
            EXPECT_THROW(chooseReportPrinter(c.printers, c.defaultPrinter, c.index), GlucalogError);
    }
}
