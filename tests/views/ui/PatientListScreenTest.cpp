/*
 * Works the patient list screen by clicks, keys and buttons over a save folder built for the test.
 * It checks the rows and their colours, which patient and file become current, searching,
 * deleting, and how damaged files and the history of several downloads are handled. A test writes
 * its patients first and then calls showList, which starts the shell, opens the list and with it
 * the top patient. Messages, questions and failures are collected in lists for the test to read,
 * and `answer` replies to the questions. Unfolding, searching and deleting move rows, so rowOf
 * looks a patient's row up anew.
 */
#include "views/ui/TfrmDataView.h"

#include "charts/ui/TfrmGraphDev.h"
#include "context/TMainDM.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/GlucalogApplication.h"
#include "shell/ui/TfrmMain.h"
#include "store/Errors.h"
#include "support/FileBytes.h"
#include "support/MemorySecrets.h"
#include "support/MeterDownloads.h"
#include "views/PatientListFixture.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Each ID repeats one digit, so a search for part of one, such as 4-4444, finds a single patient.
const QString kAnna = QStringLiteral("1111-1111-1111-1111");
const QString kBert = QStringLiteral("2222-2222-2222-2222");
const QString kCarl = QStringLiteral("3333-3333-3333-3333");
const QString kDora = QStringLiteral("4444-4444-4444-4444");

// The program on a save folder of four patients: Bert (one file, the newest),
// Anna (three files), Carl (none; his patient file spelt ".INF"), Dora (one
// file spelt ".CSV"). Each reading file has its own first value.
class PatientListScreen : public ::testing::Test, public test::PatientListFixture
{
protected:
    void SetUp() override
    {
        // The program folder lies beside the save folder, so a test can compare the stored data
        // without the files the program keeps for itself.
        ASSERT_TRUE(QDir().mkpath(programDir()));
        for (const char *name : {"English.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, programDir() + "/" + name));
        // Graph=3 makes the logbook the view that a double click opens.
        writeFile(programDir() + "/Orvex VEV.INI",
                  "[System]\r\nSave Folder=" + saveFolder().toUtf8() + "\r\n[Default]\r\nGraph=3\r\n");
        // A failure escaping an event would open a modal box: collect it instead.
        previousFailure = app()->showFailure;
        // The application object outlives the test and this handler holds `this`, so TearDown has
        // to put the previous one back.
        app()->showFailure = [this](const QString &message) { failures << message; };
    }

    void TearDown() override
    {
        // The shell goes first: a failure while it closes still reaches the handler that collects
        // it.
        ctx.reset();
        app()->showFailure = previousFailure;
    }

    // The cast is not checked; it relies on the test program having created a GlucalogApplication.
    static GlucalogApplication *app() { return static_cast<GlucalogApplication *>(QCoreApplication::instance()); }

    // The dates fix the list's order: Bert's file is of January 2010, Anna's newest of May 2009,
    // Carl's patient file of April 2009 and Dora's file of February 2008. Anna's files are added
    // as March, May, April, so an order by creation would show up as wrong. The last number of a
    // reading file is its first value, by which tests tell which file is loaded.
    void addFourPatients()
    {
        addPatient(kAnna, "Anna", false);
        annaMarch = addReadingFile(kAnna, "Anna", QDate(2009, 3, 1), QDate(2009, 3, 15), at(2009, 3, 20), 301);
        annaMay = addReadingFile(kAnna, "Anna", QDate(2009, 5, 1), QDate(2009, 5, 15), at(2009, 5, 20), 501);
        addReadingFile(kAnna, "Anna", QDate(2009, 4, 1), QDate(2009, 4, 15), at(2009, 4, 20), 401);
        addPatient(kBert, "Bert");
        bertFile = addReadingFile(kBert, "Bert", QDate(2009, 12, 1), QDate(2009, 12, 31), at(2010, 1, 10), 1201);
        const QString carl = addPatient(kCarl, "Carl", true, at(2009, 4, 1));
        ASSERT_TRUE(QFile::rename(carl, saveFolder() + "/UserList/" + kCarl + ".INF"));
        addPatient(kDora, "Dora", false);
        const QString dora = addReadingFile(kDora, "Dora", QDate(2008, 1, 1), QDate(2008, 1, 31), at(2008, 2, 1), 101);
        // Swaps the three letters of the suffix for capitals; doraFile keeps the path as it is
        // spelt on disk.
        doraFile = dora.left(dora.size() - 3) + "CSV";
        ASSERT_TRUE(QFile::rename(dora, doraFile));
    }

    QString programDir() const { return dir.filePath("program"); }

    // Started, the English texts loaded, the patient list shown by its main button.
    TfrmDataView &showList()
    {
        ctx = std::make_unique<AppShell>(AppPaths{programDir(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        // `answer` is read when a question comes up, so a test can change it after the list is
        // shown.
        ctx->setQuestionSink([this](const QString &text) {
            questions << text;
            return answer;
        });
        // Loaded before the window is shown, because tests compare labels and messages with the
        // English texts.
        ctx->texts().loadLanguage(ctx->paths(), 0);
        ctx->frmMain->show();
        ctx->frmMain->actBtnDataViewExecute();
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(ctx->screen<TfrmDataView>()->isVisible());
        return *ctx->screen<TfrmDataView>();
    }

    // Needs the shell that showList creates.
    QTableView &grid() { return *ctx->screen<TfrmDataView>()->tntstrngrd1; }

    QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        return grid().model()->index(row, column).data(role).toString();
    }

    QStringList column(int c)
    {
        QStringList texts;
        for (int r = 0; r < grid().model()->rowCount(); ++r)
            texts << cell(r, c);
        return texts;
    }

    // Gives the first row with this ID, or -1 when the patient is not listed.
    int rowOf(const QString &id) { return static_cast<int>(column(PatientColumn::Id).indexOf(id)); }

    // A click at x in the screen's coordinates, in the middle of the row.
    void clickRow(int row, int x, bool twice = false)
    {
        QWidget *viewport = grid().viewport();
        // x is converted from the screen's to the viewport's coordinates; 15 is half of the
        // 30-pixel row height.
        const QPoint at(viewport->mapFrom(ctx->screen<TfrmDataView>(), QPoint(x, 0)).x(),
                        grid().rowViewportPosition(row) + 15);
        if (twice)
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    }
    // Ten pixels into the grid falls on the fold marker, which is 16 pixels wide and starts at 2.
    // nameX lies well to the right of it, where a click selects without folding.
    int markerX() const { return ctx->screen<TfrmDataView>()->tntstrngrd1->x() + 10; }
    int nameX() const { return ctx->screen<TfrmDataView>()->tntstrngrd1->x() + 250; }

    // Samples a point close to the cell's top left corner, where the background shows and not the
    // text. x is the sum of the widths of the columns before it; a hidden column adds 0.
    QColor pixel(const QImage &image, int row, int column)
    {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += grid().columnWidth(c);
        return image.pixelColor(x + 4, grid().rowViewportPosition(row) + 3);
    }

    // Read from the main window's labels, so the tests see the patient the user sees.
    QString shownId() const { return ctx->frmMain->lPatientID->text(); }
    QString shownName() const { return ctx->frmMain->lPatientName->text(); }

    std::unique_ptr<AppShell> ctx;
    QStringList messages;
    QStringList questions;
    QStringList failures;
    std::function<void(const QString &)> previousFailure;
    // Yes by default, so a delete goes ahead unless a test sets this to false.
    bool answer = true;
    QString annaMarch, annaMay, bertFile, doraFile;
};

} // namespace

TEST_F(PatientListScreen, ShowingListsNewestFirstAndOpensTheTopPatient)
{
    addFourPatients();
    TfrmDataView &list = showList();
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kBert, kAnna, kCarl, kDora}));
    EXPECT_EQ(column(PatientColumn::Number), (QStringList{"1", "2", "3", "4"}));
    // On a patient's row Kind is the number of reading files: one for Bert, three for Anna, none
    // for Carl, one for Dora.
    EXPECT_EQ(column(PatientColumn::Kind), (QStringList{"1", "3", "0", "1"}));
    // The period is that of the newest file, so Anna shows May, not March to May.
    EXPECT_EQ(column(PatientColumn::Period),
              (QStringList{"2009-12-01 ~ 2009-12-31", "2009-05-01 ~ 2009-05-15", "No data",
                           "2008-01-01 ~ 2008-01-31"}));
    EXPECT_TRUE(grid().isColumnHidden(PatientColumn::Kind));
    EXPECT_TRUE(grid().isColumnHidden(PatientColumn::Index));
    EXPECT_EQ(grid().columnWidth(PatientColumn::Date), 159);
    EXPECT_EQ(list.tntlDDate->text(), "Download Date");
    EXPECT_EQ(list.tntlDataPeriod->text(), "Data Period");

    // The top row is opened and selected: Bert is the current patient.
    EXPECT_EQ(list.currentRow(), 0);
    const TMainDM &dm = *ctx->mainDM;
    EXPECT_EQ(dm.currentFileName, bertFile);
    EXPECT_EQ(dm.currentUserFileName, patientFilePath(saveFolder(), kBert));
    // The stamp is the file's own time, noon on 10 January 2010, not the time of opening.
    EXPECT_EQ(dt::format(dm.dataTimeStamp, "yyyymmddhhnnss"), "20100110120000");
    EXPECT_EQ(shownId(), kBert);
    EXPECT_EQ(shownName(), "Bert");
    EXPECT_EQ(dm.readingSet->count, 2);
    // 1201 is the first value of Bert's file alone.
    EXPECT_EQ(dm.readingSet->records[0].value, 1201);
    EXPECT_EQ(ctx->screen<TfrmNewUser>()->record().upperTarget, 180);
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(PatientListScreen, ADamagedNewestFileIsReportedAndTheListStillShowsEveryone)
{
    addFourPatients();
    // "abc" stands where the value belongs. Writing the file now also makes it the newest, so Bert
    // stays on top and his is the file the showing tries to open.
    writeFile(bertFile, "2009-12-01 08:00,   abc,  AFTER,                   \r\n");
    showList();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("20091201_20091231.csv")) << failures[0].toStdString();
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kBert, kAnna, kCarl, kDora}));
    EXPECT_EQ(ctx->mainDM->readingSet->count, 0);
    EXPECT_TRUE(shownId().isEmpty()); // nothing opened, nobody became current

    // The other patients still open.
    ctx->screen<TfrmDataView>()->tntstrngrd1->setCurrentIndex(ctx->screen<TfrmDataView>()->tntstrngrd1->model()->index(rowOf(kAnna), PatientColumn::Name));
    // Moving the current index opens nothing by itself; the double click does.
    ctx->screen<TfrmDataView>()->tntstrngrd1DblClick();
    EXPECT_EQ(ctx->mainDM->readingSet->records[0].value, 501);
    EXPECT_EQ(shownName(), "Anna");
}

// The search respects case and looks at names and IDs. "a" finds Anna, Carl and Dora but not Bert,
// and the rows left are numbered from 1 again.
TEST_F(PatientListScreen, SearchNarrowsWithCaseAndRenumbers)
{
    addFourPatients();
    TfrmDataView &list = showList();
    EXPECT_TRUE(list.ebSearchInput->isClearButtonEnabled());
    QTest::keyClicks(list.ebSearchInput, "a");
    QTest::keyClick(list.ebSearchInput, Qt::Key_Return);
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kAnna, kCarl, kDora}));
    EXPECT_EQ(column(PatientColumn::Number), (QStringList{"1", "2", "3"}));
    // Kept whole and selected, ready to be typed over.
    EXPECT_EQ(list.ebSearchInput->selectedText(), "a");

    // The old text is still selected, so typing replaces it. This search matches inside an ID.
    QTest::keyClicks(list.ebSearchInput, "4-4444");
    list.NxGlyphButton6->click();
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kDora}));

    // The name is stored as Anna, so the small "a" finds nobody; with no row left, delete and show
    // are switched off.
    list.ebSearchInput->setText("anna");
    list.btn3->click();
    EXPECT_EQ(grid().model()->rowCount(), 0);
    EXPECT_FALSE(list.btnDeleteUser->isEnabled());
    EXPECT_FALSE(list.btnGraphShow->isEnabled());

    // The main window's DATA VIEW button lists everyone again.
    list.listAllPatients();
    EXPECT_TRUE(list.ebSearchInput->text().isEmpty());
    EXPECT_EQ(grid().model()->rowCount(), 4);
    EXPECT_TRUE(list.btnDeleteUser->isEnabled());
}

TEST_F(PatientListScreen, RestoringTheMinimisedWindowKeepsSearchUnfoldingAndOpenedReadings)
{
    addFourPatients();
    TfrmDataView &list = showList();
    QTest::keyClicks(list.ebSearchInput, "a");
    QTest::keyClick(list.ebSearchInput, Qt::Key_Return);
    clickRow(rowOf(kAnna), markerX());
    // Below Anna's row come all her readings (+1), the April file (+2) and the March file (+3).
    clickRow(rowOf(kAnna) + 3, nameX()); // her oldest file
    const QStringList rows = column(PatientColumn::Id);
    ASSERT_EQ(ctx->mainDM->currentFileName, annaMarch);

    // A new showing opens the top patient. Restoring the window must not count as one, or Anna's
    // March file would be lost as the current one.
    ctx->frmMain->setWindowState(Qt::WindowMinimized);
    ctx->frmMain->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(list.ebSearchInput->text(), "a");
    EXPECT_EQ(column(PatientColumn::Id), rows);
    EXPECT_EQ(ctx->mainDM->currentFileName, annaMarch);
    EXPECT_EQ(shownId(), kAnna);
}

TEST_F(PatientListScreen, TheFoldMarkerUnfoldsOnePatientAtATime)
{
    addFourPatients();
    // Gives Dora a second file, so she has something to unfold; being older than her first, it
    // leaves the order of the patients alone.
    addReadingFile(kDora, "Dora", QDate(2007, 1, 1), QDate(2007, 1, 31), at(2007, 2, 1), 71);
    TfrmDataView &list = showList();

    clickRow(rowOf(kAnna), markerX());
    // Anna's 3 is followed by -2 for the row of all readings and -1 for each older file. Her
    // newest file, May, has no row of its own: the patient's row stands for it.
    EXPECT_EQ(column(PatientColumn::Kind), (QStringList{"1", "3", "-2", "-1", "-1", "0", "2"}));
    EXPECT_EQ(column(PatientColumn::Period)[2], "All readings");
    EXPECT_EQ(column(PatientColumn::Period)[3], "2009-04-01 ~ 2009-04-15");
    EXPECT_EQ(column(PatientColumn::Period)[4], "2009-03-01 ~ 2009-03-15");
    // Rows under a patient carry no number, so Carl is still 3 and Dora 4.
    EXPECT_EQ(column(PatientColumn::Number), (QStringList{"1", "2", "", "", "", "3", "4"}));
    // The click also made Anna current, with her newest file.
    EXPECT_EQ(shownId(), kAnna);
    EXPECT_EQ(ctx->mainDM->currentFileName, annaMay);

    // An older file's row makes that file current; the patient stays Anna.
    clickRow(4, nameX());
    // Row 4 is the March file: Bert is 0, Anna 1, all readings 2, April 3.
    EXPECT_EQ(ctx->mainDM->currentFileName, annaMarch);
    EXPECT_EQ(dt::format(ctx->mainDM->dataTimeStamp, "yyyymmddhhnnss"), "20090320120000");
    EXPECT_EQ(shownId(), kAnna);

    // Unfolding Dora folds Anna.
    clickRow(rowOf(kDora), markerX());
    // Anna is back to one row. Dora's 2 is followed by the row of all readings and her one older
    // file, six rows in total.
    EXPECT_EQ(column(PatientColumn::Kind), (QStringList{"1", "3", "0", "2", "-2", "-1"}));
    EXPECT_EQ(shownName(), "Dora");

    // A click beside the marker selects without folding; one on the marker folds.
    clickRow(rowOf(kDora), nameX());
    EXPECT_EQ(grid().model()->rowCount(), 6);
    clickRow(rowOf(kDora), markerX());
    EXPECT_EQ(grid().model()->rowCount(), 4);
    // Bert has one file: nothing to unfold.
    clickRow(rowOf(kBert), markerX());
    EXPECT_EQ(grid().model()->rowCount(), 4);
    EXPECT_EQ(shownId(), kBert);
    EXPECT_EQ(list.currentRow(), 0);
}

TEST_F(PatientListScreen, PainterColoursRowsAndDrawsMarkersOnlyWhereThereIsSomethingToUnfold)
{
    addFourPatients();
    TfrmDataView &list = showList();
    clickRow(rowOf(kAnna), markerX());
    clickRow(rowOf(kCarl), nameX()); // Carl selected, Anna still unfolded
    // Four patients and Anna's three extra rows; the click on Carl's name did not fold her.
    ASSERT_EQ(grid().model()->rowCount(), 7);
    const QImage image = grid().viewport()->grab().toImage();
    EXPECT_EQ(pixel(image, 0, PatientColumn::Name), QColor(Qt::white));            // Bert
    EXPECT_EQ(pixel(image, 1, PatientColumn::Name), QColor(208, 230, 251));        // Anna, unfolded
    EXPECT_EQ(pixel(image, 2, PatientColumn::Date), QColor(208, 230, 251));        // all her readings
    EXPECT_EQ(pixel(image, 3, PatientColumn::Date), QColor(208, 230, 251));        // her older file
    EXPECT_EQ(pixel(image, 5, PatientColumn::Name), QColor(101, 172, 238));        // Carl, selected
    EXPECT_EQ(pixel(image, 6, PatientColumn::Name), QColor(Qt::white));            // Dora

    const auto markerArea = [&](int row) {
        // The marker is 16 pixels high and centred in a 30-pixel row, so it starts 7 below the
        // row's top. Both sides are brought to one format, since images in different formats do
        // not compare reliably.
        return image.copy(2, grid().rowViewportPosition(row) + (30 - 16) / 2, 16, 16)
            .convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(markerArea(1), list.il1[1].convertToFormat(QImage::Format_RGB32)); // unfolded marker
    // What the marker's place looks like without a marker: the row's background colour and nothing
    // else.
    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(Qt::white);
    EXPECT_EQ(markerArea(0), plain); // one file: no marker
    plain.fill(QColor(208, 230, 251));
    EXPECT_EQ(markerArea(2), plain); // the history row: nothing to unfold
}

TEST_F(PatientListScreen, DoubleClickOpensTheRowInTheDefaultView)
{
    addFourPatients();
    TfrmDataView &list = showList();
    clickRow(rowOf(kAnna), markerX());
    clickRow(4, nameX(), true); // Anna's March file
    TMainDM &dm = *ctx->mainDM;
    EXPECT_TRUE(ctx->screen<TfrmDataList>()->isVisible()); // default graph 3: the logbook
    EXPECT_EQ(dm.readingSet->records[0].value, 301);
    EXPECT_EQ(dm.currentFileName, annaMarch);
    EXPECT_EQ(shownName(), "Anna");
    // Column 3 is the value as the logbook shows it; the padding is trimmed off.
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->index(0, 3).data().toString().trimmed(), "301");

    // Dora's file is found although written ".CSV".
    ctx->frmMain->actBtnDataViewExecute();
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kDora), PatientColumn::Name));
    // The button opens the selected row as the double click does.
    list.btnGraphShow->click();
    EXPECT_EQ(dm.readingSet->records[0].value, 101);
    EXPECT_EQ(dm.currentFileName, doraFile);

    // Carl has no readings: nothing opens, the view stays.
    ctx->frmMain->actBtnDataViewExecute();
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kCarl), PatientColumn::Name));
    list.tntstrngrd1DblClick();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(dm.readingSet->records[0].value, 1201); // Bert's, opened by the showing
}

TEST_F(PatientListScreen, DeleteNeedsAYesAndRemovesTheSelectedRowsPatientNotTheShownOne)
{
    addFourPatients();
    TfrmDataView &list = showList();
    ASSERT_EQ(shownId(), kBert);
    // Dora's row is selected by the keyboard; the main window still shows Bert.
    list.tntstrngrd1->setFocus();
    // Carl and Dora are neighbours in the list, so one press of Down reaches her. Moving by
    // keyboard selects the row but does not open it, which is how the selected and the shown
    // patient come apart.
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kCarl), PatientColumn::Name));
    QTest::keyClick(list.tntstrngrd1, Qt::Key_Down);
    ASSERT_EQ(list.currentRow(), rowOf(kDora));
    ASSERT_EQ(shownId(), kBert);

    // The state of the files before the delete: a No must leave it as it is, and a Yes may take
    // away just what belongs to Dora.
    const auto before = snapshot();
    answer = false;
    list.btnDeleteUser->click();
    // The question names the patient whose data would go.
    EXPECT_EQ(questions, QStringList{"Delete current user data?\nID: " + kDora + "   Name: Dora"});
    EXPECT_EQ(snapshot(), before);

    answer = true;
    list.btnDeleteUser->click();
    // The expected state is the old one less three entries: her reading file, her folder and her
    // patient file. Her only file is going, so the patient goes with it.
    auto expected = before;
    const QString doraFolder = patientFolderPath(saveFolder(), kDora, "Dora");
    // A folder's entry ends in a slash, which is put back after key(). An erase that returns 1
    // proves the entry was there, so a wrong path cannot pass unnoticed.
    for (const QString &gone : {doraFile, doraFolder + "/", patientFilePath(saveFolder(), kDora)})
        ASSERT_EQ(expected.erase(key(gone) + (gone.endsWith('/') ? "/" : "")), 1u) << gone.toStdString();
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kBert, kAnna, kCarl}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PatientListScreen, ANameTooLongForItsColumnIsCutAtItsEndAndWholeInTheTooltip)
{
    // The %1 is part of the name, not a place to fill in: code that passed the name on as a
    // pattern for arg would change it.
    QString name;
    while (name.size() < 200)
        name += QStringLiteral("Maximilian%1 ");
    // Sixteen repeats of 13 characters make 208; cut to 200, the name ends in "Maxim".
    name = name.left(200).trimmed();
    addPatient(kAnna, name, false);
    addReadingFile(kAnna, name, QDate(2009, 3, 1), QDate(2009, 3, 15), at(2009, 3, 20), 301);
    addPatient(kBert, "Bert");
    TfrmDataView &list = showList();
    const int row = rowOf(kAnna);
    // rowOf gives -1 for a missing patient, which the pixel checks below could not use.
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, PatientColumn::Name), name); // what a screen reader reads
    EXPECT_EQ(cell(row, PatientColumn::Name, Qt::ToolTipRole), name);
    EXPECT_EQ(cell(rowOf(kBert), PatientColumn::Name, Qt::ToolTipRole), "Bert");

    // The cell shows the name's start and "…", inside the cell: its edges stay background.
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kBert), PatientColumn::Name));
    // Bert's row is the selected one, so Anna's is plain white and other colours in her cell are
    // text.
    const QImage image = grid().viewport()->grab().toImage();
    int left = 0;
    for (int c = 0; c < PatientColumn::Name; ++c)
        left += grid().columnWidth(c);
    // The last pixel column that still belongs to the cell.
    const int right = left + grid().columnWidth(PatientColumn::Name) - 1;
    const int top = grid().rowViewportPosition(row);
    int inked = 0;
    for (int y = top; y < top + grid().rowHeight(row); ++y) {
        // Two pixels at either side must stay white: text that ran over the edge would colour
        // them.
        for (const int x : {left, left + 1, right - 1, right})
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
        for (int x = left; x <= right; ++x)
            inked += image.pixelColor(x, y) != QColor(Qt::white);
    }
    // Without this, a cell with no text at all would pass the edge check.
    EXPECT_GT(inked, 0);
    // Dropping the end: the first letters are where a left-cut text would not have them.
    bool inkNearLeft = false;
    // Looks at the ten pixels next to the left edge, from left + 2 to left + 11.
    for (int y = top; y < top + grid().rowHeight(row); ++y) {
        for (int x = left + 2; x < left + 12; ++x)
            inkNearLeft = inkNearLeft || image.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_TRUE(inkNearLeft);
}

TEST_F(PatientListScreen, DeletingOnARowWithSeveralFilesTakesTheNewestAndAFileRowItsFile)
{
    addFourPatients();
    TfrmDataView &list = showList();
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kAnna), PatientColumn::Name));
    // Goes ahead because `answer` is true. The patient's row stands for her newest file, so May
    // goes, April takes its place, and the count falls from 3 to 2.
    list.btnDeleteUser->click();
    EXPECT_FALSE(QFile::exists(annaMay));
    EXPECT_EQ(cell(rowOf(kAnna), PatientColumn::Period), "2009-04-01 ~ 2009-04-15");
    EXPECT_EQ(cell(rowOf(kAnna), PatientColumn::Kind), "2");

    clickRow(rowOf(kAnna), markerX());
    // With two files left, the row after the one for all readings is March, the older one.
    ASSERT_EQ(cell(rowOf(kAnna) + 2, PatientColumn::Kind), "-1");
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kAnna) + 2, PatientColumn::Date));
    list.btnDeleteUser->click();
    EXPECT_FALSE(QFile::exists(annaMarch));
    // April is left, so the patient and her file in UserList stay. They go with the last reading
    // file.
    EXPECT_EQ(cell(rowOf(kAnna), PatientColumn::Kind), "1");
    EXPECT_TRUE(QFile::exists(patientFilePath(saveFolder(), kAnna)));
}

TEST_F(PatientListScreen, AFolderThatCannotBeEmptiedIsReportedAndThePatientStays)
{
    addFourPatients();
    TfrmDataView &list = showList();
    // The delete removes the files but not a subfolder, so the patient's folder cannot go.
    ASSERT_TRUE(QDir().mkdir(patientFolderPath(saveFolder(), kBert, "Bert") + "/charts"));
    list.btnDeleteUser->click();
    EXPECT_EQ(messages, QStringList{"The data could not be deleted completely."});
    EXPECT_FALSE(QFile::exists(bertFile));
    // The patient file is kept when the folder could not be removed; otherwise the remains would
    // belong to nobody in the list.
    EXPECT_TRUE(QFile::exists(patientFilePath(saveFolder(), kBert)));
    EXPECT_EQ(rowOf(kBert), 3); // listed again, now without files: by its old patient file
    // Called directly on the same folder it fails again and returns false, and it reports once
    // more, hence two messages.
    EXPECT_FALSE(list.DeleteAllFileAndDirectory(patientFolderPath(saveFolder(), kBert, "Bert")));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(PatientListScreen, DeletingTheOnlyPatientLeavesOneEmptyRowAndNoCurrentPatient)
{
    addPatient(kBert, "Bert");
    bertFile = addReadingFile(kBert, "Bert", QDate(2009, 12, 1), QDate(2009, 12, 31), at(2010, 1, 10));
    TfrmDataView &list = showList();
    ASSERT_EQ(shownId(), kBert);
    ASSERT_EQ(ctx->mainDM->readingSet->count, 2);
    list.btnDeleteUser->click();
    EXPECT_FALSE(QFileInfo::exists(patientFolderPath(saveFolder(), kBert, "Bert")));
    EXPECT_FALSE(QFileInfo::exists(patientFilePath(saveFolder(), kBert)));
    // With no patient at all the grid keeps one blank row, unlike a search without a match, which
    // leaves none.
    EXPECT_EQ(grid().model()->rowCount(), 1);
    EXPECT_TRUE(cell(0, PatientColumn::Id).isEmpty());
    EXPECT_TRUE(shownId().isEmpty());
    EXPECT_TRUE(shownName().isEmpty());
    // The deleted readings must leave memory too, or they could still be shown or saved.
    EXPECT_EQ(ctx->mainDM->readingSet->count, 0);
    EXPECT_FALSE(list.btnDeleteUser->isEnabled());
    // The empty row deletes nothing and does not fail.
    list.btnDeleteUserClick();
    // One question for Bert and one for the blank row, which asks as well but then has nothing to
    // delete.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PatientListScreen, AnUnsafeIdentifierInAPatientFileIsRefusedWithoutTouchingAnything)
{
    addFourPatients();
    UserRecord evil;
    // A patient's folder is the ID and the name joined under the save folder, so this ID would
    // lead out of it, to victim_x beside it.
    evil.id = QStringLiteral("../victim");
    evil.name = QStringLiteral("x");
    const QString evilRecord = saveFolder() + "/UserList/evil.Inf";
    ASSERT_TRUE(writePatient(evil, evilRecord, false));
    // Later than the other files' dates, which puts this patient in row 0.
    touch(evilRecord, at(2011, 1, 1));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("victim_x")));
    // Something real at that place, so a delete that followed the path would have a file to
    // remove.
    writeFile(dir.filePath("victim_x/pat.Inf"), "not the program's");

    TfrmDataView &list = showList();
    ASSERT_EQ(cell(0, PatientColumn::Id), evil.id);
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(0, PatientColumn::Name));
    const auto before = snapshot();
    // Called directly, so the exception reaches the test instead of showFailure.
    EXPECT_THROW(list.btnDeleteUserClick(), GlucalogError);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PatientListScreen, DataViewShowSelectsTheCurrentRowFirst)
{
    addFourPatients();
    TfrmDataView &list = showList();
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kDora), PatientColumn::Name));
    ASSERT_EQ(shownId(), kBert);
    // Moving the index left Bert as the current patient; this call opens the selected row first,
    // so Dora's file is loaded before a view uses it.
    ctx->mainDM->actDataViewShow();
    EXPECT_EQ(shownId(), kDora);
    EXPECT_EQ(ctx->mainDM->currentFileName, doraFile);
    EXPECT_TRUE(list.isVisible());
}

TEST_F(PatientListScreen, SelectingAPatientWithoutReadingsLeavesNoneOfThePreviousPatientsReadings)
{
    addFourPatients();
    TfrmDataView &list = showList();
    TMainDM &dm = *ctx->mainDM;
    ASSERT_EQ(dm.readingSet->count, 2); // Bert's, opened by the showing
    ASSERT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 2);

    clickRow(rowOf(kCarl), nameX());
    EXPECT_EQ(shownId(), kCarl);
    EXPECT_EQ(dm.readingSet->count, 0);
    // The records are cleared along with the count, so code that reads a record without looking at
    // the count finds no old value either.
    EXPECT_EQ(dm.readingSet->records[0].value, 0);
    EXPECT_TRUE(dm.currentFileName.isEmpty());
    EXPECT_EQ(dm.currentUserFileName, list.patientList().patients()[rowOf(kCarl)].recordFile);
    // The logbook and the charts, which count its rows, have nothing left to show.
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);
    dm.actDataListView();
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);

    // Filing what is in memory now cannot put Bert's readings into Carl's folder.
    try {
        // Saving may work or throw here; the test accepts both and looks just at what ends up in
        // Carl's folder.
        ctx->screen<TfrmDataList>()->actCurFileSaveExecute();
    } catch (const GlucalogError &) {
    }
    // If the folder does not exist the iterator finds nothing and the check passes.
    QDirIterator carlFiles(patientFolderPath(saveFolder(), kCarl, "Carl"), QDir::Files);
    while (carlFiles.hasNext()) {
        QFile file(carlFiles.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // 1201 is in Bert's file and in no other, so it would give his readings away.
        EXPECT_FALSE(file.readAll().contains("1201")) << file.fileName().toStdString();
    }

    // Selecting a patient with readings afterwards opens them as before.
    ctx->frmMain->actBtnDataViewExecute();
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kAnna), PatientColumn::Name));
    list.tntstrngrd1DblClick();
    EXPECT_EQ(dm.readingSet->records[0].value, 501);
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 2);
}

TEST_F(PatientListScreen, ADamagedFileIsReportedOnceAcrossShowingsUntilItChanges)
{
    addFourPatients();
    writeFile(bertFile, "2009-12-01 08:00,   abc,  AFTER,                   \r\n");
    // Gives the rewritten file a fixed time, so that a later change of time is one the test makes.
    touch(bertFile, at(2010, 1, 10));
    TfrmDataView &list = showList();
    ASSERT_EQ(failures.size(), 1);

    // Other screens and back: the same damage is not told again, the list still shows.
    for (int i = 0; i < 2; ++i) {
        // Going to another screen and back makes the list be shown again, and with it the top
        // patient be opened again.
        ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
        ctx->frmMain->actBtnDataViewExecute();
    }
    EXPECT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kBert, kAnna, kCarl, kDora}));

    // Opening the file on purpose still says why nothing opens.
    list.tntstrngrd1->setCurrentIndex(list.tntstrngrd1->model()->index(rowOf(kBert), PatientColumn::Name));
    // The exception of a direct call comes straight to the test and adds nothing to failures, so
    // the counts here are of the showings alone.
    EXPECT_THROW(list.tntstrngrd1DblClick(), GlucalogError);

    // Changed, still damaged: told again, once.
    writeFile(bertFile, "2009-12-01 08:00,   xyz,  AFTER,                   \r\n");
    // New content and a time one day later make it a different damage; two more showings then add
    // one failure, not two.
    touch(bertFile, at(2010, 1, 11));
    ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
    ctx->frmMain->actBtnDataViewExecute();
    ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
    ctx->frmMain->actBtnDataViewExecute();
    EXPECT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
}

TEST_F(PatientListScreen, AFileTooLongForTheSetIsToldOnceAcrossShowings)
{
    addPatient(kBert, "Bert");
    bertFile = addReadingFile(kBert, "Bert", QDate(2009, 12, 1), QDate(2009, 12, 31), at(2010, 1, 10));
    QByteArray lines;
    // 501 lines, one more than a set holds: the first 500 are kept and the message tells of the
    // cut.
    for (int i = 0; i < 501; ++i)
        lines += "2009-12-01 08:00,   123,       ,                   \r\n";
    writeFile(bertFile, lines);
    touch(bertFile, at(2010, 1, 10));
    showList();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(ctx->mainDM->readingSet->count, 500);
    ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
    ctx->frmMain->actBtnDataViewExecute();
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(shownId(), kBert); // opened all the same
}

// Files in UserList that name no patient are left out and named, once; a patient
// file damaged after the list was read stops the opening, naming it.
TEST_F(PatientListScreen, PatientFilesThatNameNoPatientAreLeftOutAndNamed)
{
    addFourPatients();
    const QString noise = saveFolder() + "/UserList/5555-5555-5555-5555.Inf";
    const QString noId = saveFolder() + "/UserList/6666-6666-6666-6666.Inf";
    // The length is given because the data has a zero byte in it, where a constructor without a
    // length would stop. 8 bytes and the 14 of "[Patient Info]" make 22.
    writeFile(noise, QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00[Patient Info]", 22));
    // A readable file with a name but no ID, so it fails for another reason than the one above.
    writeFile(noId, "[Patient Info]\r\nName=Eve\r\n");
    showList();
    EXPECT_EQ(column(PatientColumn::Id), (QStringList{kBert, kAnna, kCarl, kDora}));
    // Both files are named in one message, not in one each.
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_NE(messages[0].indexOf("Could not read \"" + noise + "\": it is not a text file"), -1)
        << messages[0].toStdString();
    EXPECT_NE(messages[0].indexOf(ctx->texts().text(TextLine::NotAPatientFile).arg(noId)), -1)
        << messages[0].toStdString();
    ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
    ctx->frmMain->actBtnDataViewExecute();
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();

    TfrmDataView &list = *ctx->screen<TfrmDataView>();
    clickRow(rowOf(kAnna), nameX());
    // Anna's readings are loaded first, so the end of the test can show that the failed opening
    // left them in place.
    ASSERT_EQ(ctx->mainDM->readingSet->records[0].value, 501);
    const QString bert = saveFolder() + "/UserList/" + kBert + ".Inf";
    // The list was read before this and still has Bert's row; the missing ID comes to light when
    // the row is opened.
    writeFile(bert, "[Patient Info]\r\nName=Bert\r\n");
    clickRow(rowOf(kBert), nameX());
    // A click runs inside an event, so its failure goes to showFailure; the direct call below
    // throws to the test instead.
    EXPECT_EQ(failures, QStringList{ctx->texts().text(TextLine::NotAPatientFile).arg(bert)});
    try {
        list.tntstrngrd1DblClick();
        // Reached when nothing was thrown, which would otherwise pass in silence.
        ADD_FAILURE() << "a file naming no patient was opened";
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), ctx->texts().text(TextLine::NotAPatientFile).arg(bert));
    }
    EXPECT_EQ(ctx->mainDM->readingSet->records[0].value, 501); // Anna's, not Bert's
    EXPECT_EQ(ctx->screen<TfrmNewUser>()->record().name, "Anna");
}

// "All readings": three overlapping downloads of 100 days up to today become
// one history, each reading once, over the charts' period (the last three
// months at first, more than one download holds); the picker moves the period;
// nothing is written anywhere.
TEST_F(PatientListScreen, AllReadingsShowsEachReadingOnceOverThePickedPeriodAndWritesNothing)
{
    addPatient(kAnna, "Anna", false);
    const DateTime today = dt::wholeDays(dt::now());
    // 100 days with 8 readings a day are 800 readings, more than one set of 500 holds, so the
    // meter has to be read out in three overlapping downloads.
    const test::MeterDownloads meter = test::meterDownloads(today - 99, 100, 8, 40);
    ASSERT_EQ(meter.downloads.size(), 3u);
    const QString folder = patientFolderPath(saveFolder(), kAnna, "Anna");
    ASSERT_TRUE(QDir().mkpath(folder));
    test::writeDownloads(meter, folder);
    // Reads the content of the files, hidden ones too, so that a rewrite of the same size is
    // noticed. The program folder is left out, as the program may write there.
    const auto files = [this] {
        QMap<QString, QByteArray> bytes;
        for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (!path.startsWith(programDir()))
                bytes[path] = test::fileBytes(path);
        }
        return bytes;
    };
    const auto before = files();
    // `last` is the start of a day, so comparing with last + 1 takes in the whole of that day.
    const auto measuredIn = [&](DateTime first, DateTime last) {
        std::vector<std::pair<DateTime, int>> in;
        for (const ReadingRecord &r : meter.measured)
            if (r.takenAt >= first && r.takenAt < last + 1)
                in.emplace_back(r.takenAt, r.value);
        return in;
    };
    // What the logbook works from, as pairs of time and value, to compare with what the meter
    // measured.
    const auto shown = [this] {
        std::vector<std::pair<DateTime, int>> in;
        for (const ReadingRecord &r : ctx->mainDM->session.logbook().readings())
            in.emplace_back(r.takenAt, r.value);
        return in;
    };

    TfrmDataView &list = showList();
    clickRow(rowOf(kAnna), markerX());
    ASSERT_EQ(cell(rowOf(kAnna) + 1, PatientColumn::Period), "All readings");
    // The row under Anna's is the one for all readings.
    clickRow(rowOf(kAnna) + 1, nameX(), true); // the default view: the logbook
    TMainDM &dm = *ctx->mainDM;
    ASSERT_TRUE(dm.session.history());
    EXPECT_TRUE(ctx->screen<TfrmDataList>()->isVisible());
    EXPECT_EQ(shownId(), kAnna);
    // A history comes from several files, so none of them is the current one.
    EXPECT_TRUE(dm.currentFileName.isEmpty());
    // The period the program picks when the user has chosen neither end, reckoned from now.
    const ChartWindow window = historyWindow(std::nullopt, std::nullopt, dt::now());
    const auto expected = measuredIn(window.first, window.last);
    // Makes sure the period holds more than one set can, or the comparison would not show that the
    // downloads were joined.
    ASSERT_GT(expected.size(), size_t(ReadingSet::kCapacity));
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), int(expected.size()));

    // The trend chart's pickers move the period the logbook shows.
    dm.actGraphDevShow();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(dev.mm1->isEnabled()); // notes belong to a reading file
    // The range ends at today - 20 and starts nine days earlier, at today - 29. With both ends
    // included that is ten days of 8 readings, 80 in all.
    const QDate last = QDate::currentDate().addDays(-20);
    dev.gbtnSelectRange->click();
    dev.dtpFirstDate->setDateTime(QDateTime(last.addDays(-9), QTime(0, 0)));
    dev.dtpLastDate->setDateTime(QDateTime(last, QTime(0, 0)));
    const auto tenDays = measuredIn(today - 29, today - 20);
    EXPECT_EQ(tenDays.size(), 80u);
    EXPECT_EQ(shown(), tenDays);
    ASSERT_TRUE(dm.session.history());
    EXPECT_EQ(dm.session.history()->window.first, today - 29);

    dm.actDataListView();
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 80);
    // The report's preview draws the charts over that period, and leaves it.
    ctx->frmMain->actBtnReportExecute();
    EXPECT_TRUE(ctx->screen<TfrmReport>()->isVisible());
    EXPECT_EQ(dm.session.history()->window.first, today - 29);
    EXPECT_EQ(shown(), tenDays);
    // Neither opening the history, nor moving its period, nor the report's preview may have added
    // or changed a stored file.
    EXPECT_EQ(files(), before);
    EXPECT_EQ(list.currentRow(), rowOf(kAnna) + 1);

    // A reading file opened after it is shown as itself again.
    ctx->frmMain->actBtnDataViewExecute();
    clickRow(rowOf(kAnna), nameX());
    EXPECT_FALSE(dm.session.history());
    // Anna's own row opens her newest download, so the number of readings is that of the last
    // download and not of the joined history.
    EXPECT_EQ(int(dm.session.logbook().readings().size()), meter.downloads.back()->count);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}
