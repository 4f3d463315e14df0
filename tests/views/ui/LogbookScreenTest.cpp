/*
 * Checks the logbook grid over the same six readings in mg/dL and in mmol/L: what its cells say,
 * how they are coloured, where a save puts the file and which buttons show. The fixture writes an
 * INI with the unit taken from the test parameter, starts the shell and fills the reading set by
 * hand. A test changes readings first if it needs to, then calls gridPicture, which shows the
 * window, sets the patient's limits in the unit in use and opens the logbook. The grid is looked
 * at after that call.
 */
#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/DateTime.h"
#include "store/Errors.h"
#include "support/MemorySecrets.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

using NoSecrets = MemorySecrets;

// The parameter is the DefUnit written to the INI: 0 for mg/dL, 1 for mmol/L.
class Logbook : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        for (const char *name : {"English.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name)));
        QFile ini(dir.filePath("Orvex VEV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nDefUnit=" + QByteArray::number(GetParam()) + "\r\nSave Folder="
                  + dir.filePath("data").toUtf8() + "\r\n[TimeFormat]\r\nGraph=1\r\n");
        ini.close();
        QDir(dir.path()).mkdir("data");
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), "Orvex VEV"}, std::make_unique<NoSecrets>(),
                                           [this](const QString &m) { messages << m; });
        ctx->frmMain->FormActivate();

        ReadingSet &set = *ctx->mainDM->readingSet;
        // In mg/dL: 100 and 180 lie exactly on the target limits, 59 is just under the low limit
        // of 60, 250 is above the target and 601 is shown as "Hi". The 9 belongs to the eating
        // record.
        const int values[] = {100, 180, 59, 250, 601, 9};
        for (int i = 0; i < 6; ++i) {
            set.records[i] = ReadingRecord{};
            // One reading a day from 1 to 6 March 2009 at 13:05; the saved file's name is made
            // from the first and last of these days.
            set.records[i].takenAt = *dt::encode(2009, 3, 1 + i, 13, 5);
            set.records[i].value = static_cast<std::int16_t>(values[i]);
        }
        set.records[5].eating = 1;
        set.count = 6;
    }

    QImage gridPicture()
    {
        ctx->frmMain->show();
        ctx->frmMain->actBtnReportExecute(); // opens the screen area
        // After the report screen, which loads the editor's patient from file when shown.
        // Limits as a patient file gives them: whole mg/dL, divided by 18.01 in mmol/L.
        const float k = GetParam() ? 1.0f / 18.01f : 1.0f;
        UserRecord &patient = ctx->screen<TfrmNewUser>()->record();
        // In mmol/L the limits become about 3.33, 5.55 and 9.99, while the readings stay whole
        // mg/dL. Readings of 100 and 180 must still count as inside after the conversion.
        patient.hypoLimit = 60 * k;
        patient.lowerTarget = 100 * k;
        patient.upperTarget = 180 * k;
        ctx->mainDM->actDataListView();
        // The viewport is grabbed without headers, so visualRect's coordinates can be used on the
        // picture as they are.
        return ctx->screen<TfrmDataList>()->grdDataList->viewport()->grab().toImage();
    }

    // One pixel of exactly this colour is enough; the mask leaves alpha out of the comparison.
    // QRect's bottom and right are its last row and column, hence <=. The rectangle must lie
    // inside the image.
    static bool holdsColour(const QImage &image, const QRect &rect, QRgb colour)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
};

} // namespace

TEST_P(Logbook, RowsShowTheReadingsAndAreColouredByTheirGlucoseValue)
{
    const QImage picture = gridPicture();
    QTableView *grid = ctx->screen<TfrmDataList>()->grdDataList;
    const auto text = [grid](int row, int column) { return grid->model()->index(row, column).data().toString(); };
    // ASSERT, because the checks below index rows up to 5.
    ASSERT_EQ(grid->model()->rowCount(), 6);
    const bool mmol = GetParam() != 0;
    EXPECT_EQ(text(0, 0), "001");
    EXPECT_EQ(text(0, 2), "13:05");
    // 100 / 18.01 is 5.55, shown with one decimal as 5.6.
    EXPECT_EQ(text(0, 3), mmol ? "5.6" : "100");
    EXPECT_EQ(text(4, 3), "Hi");
    EXPECT_EQ(text(5, 3), "-");

    const auto cell = [&](int row) { return grid->visualRect(grid->model()->index(row, 3)); };
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), orange = qRgb(255, 165, 48);
    EXPECT_TRUE(holdsColour(picture, cell(0), black)); // on the lower limit: inside
    EXPECT_TRUE(holdsColour(picture, cell(1), black)); // on the upper limit: inside
    EXPECT_TRUE(holdsColour(picture, cell(2), red));
    EXPECT_TRUE(holdsColour(picture, cell(3), orange));
    // Above the target is orange; red is kept for values under the low limit.
    EXPECT_FALSE(holdsColour(picture, cell(3), red));
    // The eating record's stored 9 is a placeholder: its "-" is plain, not a red low.
    EXPECT_TRUE(holdsColour(picture, cell(5), black));
    EXPECT_FALSE(holdsColour(picture, cell(5), red));

    grid->selectRow(0);
    QImage selected = grid->viewport()->grab().toImage();
    // A selected row is blue when its value is in range; row 3, at 250, turns dark red instead, so
    // the selection does not hide the warning.
    EXPECT_TRUE(holdsColour(selected, cell(0), qRgb(101, 172, 238)));
    grid->selectRow(3);
    selected = grid->viewport()->grab().toImage();
    EXPECT_TRUE(holdsColour(selected, cell(3), qRgb(211, 11, 11)));
}

TEST_P(Logbook, AReadingWithoutAValidDateSaysSoAcrossDateAndTime)
{
    ctx->mainDM->readingSet->records[2].takenAt = kNoValidDate;
    gridPicture();
    QTableView *grid = ctx->screen<TfrmDataList>()->grdDataList;
    const auto text = [grid](int row, int column) { return grid->model()->index(row, column).data().toString(); };
    EXPECT_EQ(text(2, 1), "no valid date");
    EXPECT_EQ(text(2, 2), "");
    // The text spans columns 1 and 2, date and time; the row above keeps its single cells.
    EXPECT_EQ(grid->columnSpan(2, 1), 2);
    EXPECT_EQ(grid->columnSpan(1, 1), 1);
    // mg/dL values are padded to three characters; 59 / 18.01 is 3.28, shown as 3.3.
    EXPECT_EQ(text(2, 3), GetParam() ? "3.3" : " 59");

    // A refill with the date back leaves no span behind.
    ctx->mainDM->readingSet->records[2].takenAt = *dt::encode(2009, 3, 3, 13, 5);
    ctx->screen<TfrmDataList>()->UpdateDataList();
    EXPECT_EQ(grid->columnSpan(2, 1), 1);
    EXPECT_EQ(text(2, 2), "13:05");
}

// The folder is named after ID and name, the file after the first and last day of the readings.
// The time stamp may lie 1/24 of a day, one hour, from now.
TEST_P(Logbook, SaveFilesTheSetForThePatientShown)
{
    gridPicture();
    ctx->setPatient("1234-5678-9012-3456", "Ann");
    ctx->screen<TfrmDataList>()->actCurFileSaveExecute();
    const QString expected =
        QDir(dir.filePath("data")).filePath("1234-5678-9012-3456_Ann/20090301_20090306.csv");
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(QDir::cleanPath(ctx->mainDM->currentFileName), QDir::cleanPath(expected));
    // The report names its pictures after the file just saved, not a stamp left from before.
    EXPECT_NEAR(ctx->mainDM->dataTimeStamp, dt::now(), 1.0 / 24);

    // Without a patient the save throws, and the file name and stamp of the last good save must
    // survive it.
    ctx->setPatient("", "");
    const QString before = ctx->mainDM->currentFileName;
    const DateTime stampBefore = ctx->mainDM->dataTimeStamp;
    EXPECT_THROW(ctx->screen<TfrmDataList>()->actCurFileSaveExecute(), GlucalogError);
    EXPECT_EQ(ctx->mainDM->currentFileName, before);
    EXPECT_EQ(ctx->mainDM->dataTimeStamp, stampBefore);
}

// gridPicture reaches the logbook through the data list view, which offers the way to the user
// list and not the new patient button.
TEST_P(Logbook, ButtonsFollowHowTheScreenWasReached)
{
    gridPicture();
    EXPECT_TRUE(ctx->screen<TfrmDataList>()->btnUserList->isVisible());
    EXPECT_FALSE(ctx->screen<TfrmDataList>()->btnNewPatient->isVisible());
    EXPECT_TRUE(ctx->screen<TfrmDataList>()->btnDataListView->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Units, Logbook, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // gtest builds the test names from this text, so it must be unique
                             // and hold just letters, digits and underscores.
                             return std::string(info.param ? "mmol" : "mgdl");
                         });
