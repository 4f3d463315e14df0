/*
 * Drives the report screen inside a whole program shell set up in a temporary folder, and checks
 * what it previews, exports, prints and sends. ReportScreen builds the patients, the settings file
 * and the shell; ReportExport adds a transfer folder and a patient name with a blank; ReportSend
 * adds mail and FTP settings on top of that. The settings file is the shared state: tests rewrite
 * it, and the report reads its choices when it is shown, so the order of writing, showing and
 * hiding matters. Preview texts are read by rendering the page into TextRecorder, while messages
 * and questions go to lists instead of dialogs.
 */
#include "report/ui/TfrmReport.h"

#include "charts/NotesFile.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "cli/CliRunner.h"
#include "context/Navigator.h"
#include "context/TMainDM.h"
#include "report/ReportPages.h"
#include "report/ui/ReportOutput.h"
#include "report/ui/ReportSources.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/Errors.h"
#include "support/FtpServer.h"
#include "support/SecureServers.h"
#include "support/MemorySecrets.h"
#include "support/PdfTools.h"
#include "support/ReportSupport.h"
#include "ui/JpegCodec.h"
#include "views/PatientListFixture.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QDesktopServices>
#include <QPaintEngine>
#include <QPrinter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QTextItem>

#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// The ids reach further than the patient list: they are searched for on the page as "ID : " plus
// the id, and they begin the names of exported files.
const QString kAnna = QStringLiteral("1111-1111-1111-1111");
const QString kBert = QStringLiteral("2222-2222-2222-2222");

// A paint device that keeps the texts drawn on it, to read what a page says.
class TextRecorder : public QPaintDevice
{
public:
    // Must stay declared before m_engine, which is initialised with a reference to it.
    QStringList texts;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // The page is reported as 793 by 1150 at 96 dpi, the same size as the preview control, so
    // rendering pb1 here keeps its layout. Metrics a text page can do without, such as the sizes
    // in millimetres, fall to 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 793;
        case PdmHeight: return 1150;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt expects the ratio here as a fixed-point number, so a ratio of 1 is returned as the
        // scale factor itself and not as 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features leaves QPainter nothing to emulate, so text arrives at
        // drawTextItem as text and not as paths or pictures.
        explicit Engine(QStringList &texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // One list entry per text item, in drawing order. A test that calls contains on the list
        // therefore matches a whole item: "217" is not found inside a longer text. Tests that look
        // for part of a text join the list first.
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_texts << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList &m_texts;
    };
    // Mutable because paintEngine() is const in QPaintDevice yet has to hand out a pointer that
    // can be changed.
    mutable Engine m_engine{texts};
};

// The program on a save folder of two patients, each with a reading file of
// its own values: Anna's, the newest, is opened when the list is shown.
class ReportScreen : public ::testing::Test, public test::PatientListFixture
{
protected:
    // Order matters: the program folder, the language file, the settings and the patients must be
    // on disk before the shell is built and its main window shown.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(programDir()));
        for (const char *name : {"English.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, programDir() + "/" + name));
        // The section names and keys are those the program reads. Just the logbook is switched on,
        // so a test that changes nothing gets one page for up to 30 readings.
        writeFile(settingsFile(), "[System]\r\nSave Folder=" + saveFolder().toUtf8()
                                      + "\r\n[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n");
        addPatient(kBert, "Bert");
        addReadingFile(kBert, "Bert", QDate(2009, 3, 1), QDate(2009, 3, 15), at(2009, 3, 20), 217);
        addPatient(kAnna, "Anna", false);
        // Anna's file is dated 20 May and Bert's 20 March, which makes hers the newest. The start
        // values 301 and 217 are far enough apart to tell on a page whose readings were drawn.
        addReadingFile(kAnna, "Anna", QDate(2009, 5, 1), QDate(2009, 5, 15), at(2009, 5, 20), 301);
        auto store = std::make_unique<MemorySecrets>();
        // The pointer is taken before the move, which leaves store empty. It lets a test fill the
        // store directly and count how often it was read.
        secrets = store.get();
        // Messages the program would show to the user are appended to the list, so nothing waits
        // for a click and a test can compare the exact texts.
        ctx = std::make_unique<AppShell>(AppPaths{programDir(), QStringLiteral("Orvex VEV")}, std::move(store),
                                           [this](const QString &text) { messages << text; });
        ctx->texts().loadLanguage(ctx->paths(), 0);
        ctx->frmMain->show();
    }

    QString programDir() const { return dir.filePath("program"); }
    QString settingsFile() const { return programDir() + "/Orvex VEV.INI"; }
    TfrmReport &report() { return *ctx->screen<TfrmReport>(); }

    // The readings of the set, replacing what is in memory, with the logbook filled.
    void useReadings(int count)
    {
        // The set is changed in place and no file is opened, so currentFileName keeps its earlier
        // value. The list screen has to be updated by hand, because the logbook is filled from
        // there.
        test::fillReadings(*ctx->mainDM->readingSet, count);
        ctx->screen<TfrmDataList>()->UpdateDataList();
    }

    // Rendering runs the preview's own paint code with the recorder as target. It works on the
    // page chosen at that moment, and an empty list means that not even the header was drawn.
    QStringList previewTexts()
    {
        TextRecorder recorder;
        report().pb1->render(&recorder);
        return recorder.texts;
    }

    std::unique_ptr<AppShell> ctx;
    MemorySecrets *secrets = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(ReportScreen, AClickOnAnotherPatientPutsThatPatientsReadingsOnTheReport)
{
    // Showing the patient list is what opens Anna's file; the two asserts below make sure that her
    // data is really there to be replaced.
    ctx->frmMain->actBtnDataViewExecute();
    TfrmDataView &list = *ctx->screen<TfrmDataView>();
    ASSERT_EQ(ctx->frmMain->lPatientID->text(), kAnna);
    ASSERT_EQ(ctx->mainDM->readingSet->records[0].value, 301);

    // One click on Bert's row, as the user gives it, and on to the report.
    const int bert = list.patientList().patients()[0].id == kBert ? 0 : 1;
    QWidget *viewport = list.tntstrngrd1->viewport();
    // The click goes to the viewport, since row positions are counted from its top. Adding 15
    // moves the point from the row's upper edge into the row.
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      QPoint(250, list.tntstrngrd1->rowViewportPosition(bert) + 15));
    EXPECT_TRUE(list.isVisible());
    ctx->frmMain->actBtnReportExecute();
    ASSERT_TRUE(report().isVisible());
    ASSERT_EQ(report().pageCount(), 1);

    const QStringList texts = previewTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("ID : ") + kBert)) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("217")));
    EXPECT_TRUE(texts.contains(QStringLiteral("218")));
    // Finding Bert's values is not enough: a report that mixed both sets would pass the checks
    // above, so Anna's value and id must be absent too.
    EXPECT_FALSE(texts.contains(QStringLiteral("301")));
    EXPECT_FALSE(texts.contains(QStringLiteral("ID : ") + kAnna));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ReportScreen, APatientWithAnEmptyNewestFileShowsNothingOfThePatientBefore)
{
    const QString cleo = QStringLiteral("3333-3333-3333-3333");
    addPatient(cleo, "Cleo");
    const QString folder = patientFolderPath(saveFolder(), cleo, QStringLiteral("Cleo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A file of zero bytes still counts as Cleo's newest reading file, so opening it has to yield
    // an empty set rather than keep the one in memory.
    writeFile(folder + "/20090401_20090401.csv", "");
    // 1 April is older than Anna's 20 May, so Anna is still the patient opened first and the test
    // starts from a filled screen.
    touch(folder + "/20090401_20090401.csv", at(2009, 4, 1));

    ctx->frmMain->actBtnDataViewExecute();
    TfrmDataView &list = *ctx->screen<TfrmDataView>();
    ASSERT_EQ(ctx->frmMain->lPatientID->text(), kAnna);
    ASSERT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 2);
    ctx->mainDM->actGraphPieShow(); // Anna's pie: her counts and period
    // Proves that the pie holds something of Anna's. Without it the empty labels checked later
    // could simply never have been filled.
    ASSERT_FALSE(ctx->screen<TfrmGraphPie>()->area().lFirstPeriod.isEmpty());

    // Finds Cleo's row by id. The search has no end check and relies on the folder made above
    // being listed.
    int row = 0;
    while (list.patientList().patients()[row].id != cleo)
        ++row;
    QTest::mouseClick(list.tntstrngrd1->viewport(), Qt::LeftButton, {},
                      QPoint(250, list.tntstrngrd1->rowViewportPosition(row) + 15));
    ASSERT_EQ(ctx->frmMain->lPatientID->text(), cleo);

    EXPECT_EQ(ctx->mainDM->readingSet->count, 0);
    EXPECT_EQ(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);
    // The pie is shown again because its area is computed on showing; the total must then be the
    // label for 0 and both period labels empty.
    ctx->mainDM->actGraphPieShow();
    const PieAreaData &pie = ctx->screen<TfrmGraphPie>()->area();
    EXPECT_EQ(pie.lTotal, pieTotalLabelText(0));
    EXPECT_EQ(pie.lFirstPeriod, QString());
    EXPECT_EQ(pie.lLastPeriod, QString());
    EXPECT_EQ(pie.chtTotalResult.total(), 0);

    ctx->frmMain->actBtnReportExecute();
    // The text is compared exactly: for no pages it has no leading blank, while counts above zero
    // read " / 2 Pages".
    EXPECT_EQ(report().tntlTotalPages->text(), "/ 0 Pages");
    EXPECT_TRUE(previewTexts().isEmpty());
    // The PDF button fails with an error that carries the text, whereas the CSV button further
    // down reports the same text as a message.
    EXPECT_EQ(test::failureOf([&] { report().btnPdfClick(); }), ctx->texts().text(TextLine::EmptyReport).toStdString());

    // No CSV named after the dates of readings Cleo does not have.
    messages.clear();
    ctx->screen<TfrmDataList>()->btnExportCsvClick();
    EXPECT_EQ(messages, QStringList{ctx->texts().text(TextLine::EmptyReport)});
}

TEST_F(ReportScreen, ChoicesPageCountAndTheSelector)
{
    // 30 readings fit on a logbook page, so 35 give two pages, the second with 5 readings.
    useReadings(35);
    ctx->frmMain->actBtnReportExecute();
    TfrmReport &r = report();
    // The choices come from the settings file; only the logbook: readings 1-30, then 31-35.
    EXPECT_FALSE(r.chkDevPrint->isChecked());
    EXPECT_TRUE(r.chkLogBookPrint->isChecked());
    EXPECT_EQ(r.tntlTotalPages->text(), " / 2 Pages");
    EXPECT_TRUE(r.sSpinEdit1->isEnabled());
    EXPECT_EQ(r.sSpinEdit1->value(), 1);

    // Up is the previous page, down the next; page keys and arrows alike.
    struct Step
    {
        Qt::Key key;
        int page;
    };
    // The second Down is pressed on the last page and must leave the value at 2, so the selector
    // stops at the end and does not wrap to page 1.
    for (const Step step : {Step{Qt::Key_Down, 2}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Up, 1},
                            Step{Qt::Key_PageDown, 2}, Step{Qt::Key_PageUp, 1}, Step{Qt::Key_Right, 2}}) {
        QTest::keyClick(r.sSpinEdit1, step.key);
        EXPECT_EQ(r.sSpinEdit1->value(), step.page) << step.key;
    }
    // Readings are numbered with three digits. Number 035 is on page 2, so the preview follows the
    // selector that the last key left there.
    EXPECT_TRUE(previewTexts().contains(QStringLiteral("035")));

    // The pie box: one more page, back at page 1.
    r.chkPiePrint->click();
    // Two logbook pages and one pie page make 3. The selector was on 2, so the value 1 below shows
    // that a changed choice resets it.
    EXPECT_EQ(r.tntlTotalPages->text(), " / 3 Pages");
    EXPECT_EQ(r.sSpinEdit1->value(), 1);
    // Nothing ticked: no page to choose, and the preview shows only header and footer.
    r.chkPiePrint->click();
    r.chkLogBookPrint->click();
    EXPECT_FALSE(r.sSpinEdit1->isEnabled());
    const QStringList bare = previewTexts();
    // Text 20 is part of the frame of the page and stays; text 21 belongs to the content and goes
    // with the last ticked box.
    EXPECT_TRUE(bare.contains(ctx->texts().text(20)));
    EXPECT_FALSE(bare.contains(ctx->texts().text(21)));

    // Hiding the screen keeps the choices in the settings file.
    r.chkAvgPrint->click();
    // Going to the patient list hides the report, and hiding is the moment at which the choices
    // are saved.
    ctx->frmMain->actBtnDataViewExecute();
    // Fields not set here are compared at their default values, so a field added to ReportChoices
    // takes part in this check by itself.
    ReportChoices saved;
    saved.deviation = false;
    saved.pie = false;
    saved.average = true;
    saved.logBook = false;
    // Read back from the file and not from the check boxes, since the file is what the next
    // showing uses.
    EXPECT_EQ(loadReportChoices(settingsFile()), saved);
}

TEST_F(ReportScreen, ThePageKeysWorkAsSoonAsTheScreenShowsAndAfterAClickOnThePage)
{
    // 75 readings make pages of 30, 30 and 15: three pages, enough for two steps down and one step
    // back.
    useReadings(75);
    // An active window, as on a desktop: focus changes then move the view.
    ctx->frmMain->activateWindow();
    // Focus changes take effect in the active window, and activation is asynchronous, so the test
    // has to wait for it before the report is shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ctx->frmMain));
    ctx->frmMain->actBtnReportExecute();
    TfrmReport &r = report();
    ASSERT_EQ(r.pageCount(), 3);
    // No click first: the keys go where the window's focus is. The page shows from
    // its top: the focus on it scrolls nothing.
    ASSERT_EQ(r.window()->focusWidget(), r.pb1);
    // Giving focus to a child can make a scroll area bring it into view. The page is taller than
    // the view, so that would move the start position away from 0.
    EXPECT_EQ(r.ScrollBox1->verticalScrollBar()->value(), 0);
    // The keys go to whatever holds the focus, not to the selector by name. From page 1, PageDown
    // leads to 2 and Down to 3.
    QTest::keyClick(r.window()->focusWidget(), Qt::Key_PageDown);
    QTest::keyClick(r.window()->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(r.sSpinEdit1->value(), 3);

    // Another control took the keys; a click on the page takes them back.
    r.chkPiePrint->setFocus();
    // Confirms that the focus really left the page, otherwise the click below would prove nothing.
    ASSERT_EQ(r.window()->focusWidget(), r.chkPiePrint);
    QTest::mouseClick(r.pb1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(r.window()->focusWidget(), r.pb1);
    QTest::keyClick(r.window()->focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(r.sSpinEdit1->value(), 2);
}

TEST_F(ReportScreen, GermanCaptionsStayInTheirBoxesAndTheButtonsShareOneFace)
{
    TfrmReport &r = report();
    // A caption fits when the left edge of its text area plus the text's width in the box's
    // current font is no wider than the box. As the font is read from the box, a caption shrunk to
    // fit is measured in its smaller type.
    const auto boxesFit = [&r] {
        for (QCheckBox *box : {r.chkDevPrint, r.chkPiePrint, r.chkAvgPrint, r.chkLogBookPrint, r.chkStatsPrint}) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(contents.left() + QFontMetrics(box->font()).horizontalAdvance(box->text()), box->width())
                << box->text().toStdString();
        }
    };
    const QString german = QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/German.lng");
    // Loading a language while the screens exist changes their captions at once, so the same
    // report object is measured before and after with no new showing.
    ctx->texts().loadFile(german);
    EXPECT_EQ(r.chkPiePrint->text(), QStringLiteral("Kreis (Kreisdiagramm)"));
    boxesFit();
    // The fonts of the three buttons are compared after the German captions are in place: if one
    // caption needs smaller type, the other buttons must follow.
    EXPECT_EQ(r.btnPdf->font(), r.btnPrint->font());
    EXPECT_EQ(r.btnPdf->font(), r.NxGlyphButton1->font());

    // A caption too long even in the smallest type is cut short, whole in the tooltip.
    QFile file(german);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString longer = QStringLiteral("Kreis (Kreisdiagramm) der Messwerte im Zielbereich");
    // The caption is replaced in the bytes in memory, so the language file in the source tree is
    // not touched.
    ctx->texts().loadBytes(file.readAll().replace("Kreis (Kreisdiagramm)", longer.toUtf8()));
    // The box now holds the shortened text, which is what gets measured; the full text is found in
    // the tooltip alone.
    boxesFit();
    EXPECT_EQ(r.chkPiePrint->toolTip(), longer);
}

TEST_F(ReportScreen, AnEmptyReadingSetHasNoPagesAndAnEmptyPreview)
{
    ctx->frmMain->actBtnReportExecute();
    // The patient list was never shown in this test, so no reading file has been opened, although
    // both patients have one.
    ASSERT_EQ(ctx->mainDM->readingSet->count, 0);
    EXPECT_EQ(report().tntlTotalPages->text(), "/ 0 Pages");
    EXPECT_FALSE(report().sSpinEdit1->isEnabled());
    EXPECT_TRUE(previewTexts().isEmpty());
    const QImage preview = report().pb1->grab().toImage();
    EXPECT_EQ(preview.size(), QSize(793, 1150));
    // The middle of the page, 793 / 2 and 1150 / 2 rounded down. White here means that the preview
    // still paints its paper when there is nothing to report.
    EXPECT_EQ(preview.pixelColor(396, 575), QColor(Qt::white));
}

TEST_F(ReportScreen, TheWheelScrollsThePreviewByMinusItsDelta)
{
    ctx->frmMain->actBtnReportExecute();
    QScrollBar *bar = report().ScrollBox1->verticalScrollBar();
    EXPECT_EQ(report().ScrollBox1->viewport()->height(), 465);
    // The page is 1150 high and the view shows 465 of it, so the bar ends at 685.
    EXPECT_EQ(bar->maximum(), 1150 - 465);
    struct Case
    {
        int from;
        int delta;
        int to;
    };
    // The new position is the old one minus the delta, kept between 0 and 685: 300 - 120 = 180, 0
    // - 120 stops at 0, and 600 + 240 = 840 stops at 685.
    for (const Case c : {Case{300, 120, 180}, Case{0, 120, 0}, Case{600, -240, 685}}) {
        bar->setValue(c.from);
        QWidget *viewport = report().ScrollBox1->viewport();
        QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event goes to the page control, where the mouse is in real use, so this covers the
        // page's way of passing the wheel on to the scroll box.
        QCoreApplication::sendEvent(report().pb1, &wheel);
        EXPECT_EQ(bar->value(), c.to) << c.from << " " << c.delta;
    }
}

// The preview's paint draws what was made when its page was chosen: it computes
// no chart, reads no notes file and leaves the chart screens alone. A notes
// "file" that is a folder is told once, then the page shows without its note.
TEST_F(ReportScreen, ThePreviewPaintOnlyDrawsWhatChoosingThePageMade)
{
    // The shell already runs, but the report has not been shown yet, so it will read these
    // choices. Page=0 selects the grouped layout, in which the trend views share one page.
    writeFile(settingsFile(), "[System]\r\nSave Folder=" + saveFolder().toUtf8()
                                  + "\r\n[Print]\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n");
    ctx->frmMain->actBtnDataViewExecute(); // Anna's newest reading file
    const QString file = ctx->mainDM->currentFileName;
    const QString dayNotes = notesFilePath(file, NotesScreen::Trend, 0);
    writeFile(dayNotes, encodeNotes(QStringLiteral("before lunch")));
    // A folder in the place of the second view's notes file can be found but not read, which makes
    // a reading error without changing permissions.
    ASSERT_TRUE(QDir().mkpath(notesFilePath(file, NotesScreen::Trend, 1)));
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    // Puts the trend screen on its first view, so that the period scale found later can come from
    // the report alone.
    ctx->navigator().showChart(ChartKind::Trend, 0);
    messages.clear();

    ctx->frmMain->actBtnReportExecute();
    ASSERT_EQ(report().pageCount(), 2);
    // The filter counts the messages that hold the system's words for reading a folder as a file.
    // One means that the error was neither swallowed nor repeated for other views.
    EXPECT_EQ(messages.filter("Is a directory").size(), 1) << messages.join('\n').toStdString();
    // The chart screens show the report's last view of the page: the period.
    EXPECT_EQ(dev.timeScale(), TimeScale::Period);

    messages.clear();
    // Moves the trend screen off the state the report left it in. If a paint touched the screen,
    // the scale would change back and the check after the loop would fail.
    dev.btn24HourClick();
    writeFile(dayNotes, encodeNotes(QStringLiteral("changed on disk")));
    // Several paints in a row, because a single one could still draw from a cache that the next
    // one refreshes.
    for (int paint = 0; paint < 3; ++paint) {
        const QString page = previewTexts().join(' ');
        EXPECT_TRUE(page.contains("before lunch")) << page.toStdString();
        EXPECT_FALSE(page.contains("changed on disk"));
    }
    EXPECT_EQ(dev.timeScale(), TimeScale::Hour24);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Choosing the page again makes it again: the new note, the folder not told twice.
    report().sSpinEdit1->setValue(2);
    // The selector goes to page 2 and back, since setting the page it already shows would be no
    // change and would make nothing anew.
    report().sSpinEdit1->setValue(1);
    EXPECT_TRUE(previewTexts().join(' ').contains("changed on disk"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(dev.timeScale(), TimeScale::Period);
}

TEST_F(ReportScreen, ChartPicturesAreTheChartScreensViewsOverTheWholeSpan)
{
    useReadings(35); // 2009-03-01 07:00 to 2009-03-09 13:00
    // Notes are looked up by the name of the reading file, so the name is set to match the .DP
    // file written next. The readings themselves do not come from this file.
    ctx->mainDM->currentFileName = dir.filePath("20090301_20090309.csv");
    // Two bytes of UTF-16 little-endian byte order mark, then four characters of two bytes. The
    // lengths 2 and 8 are given because the text contains zero bytes, at which a plain C string
    // would end.
    writeFile(dir.filePath("20090301_20090309.DP"), QByteArray("\xFF\xFE", 2) + QByteArray("d\0a\0y\0s\0", 8));
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    // The trend screen last showed another window; each picker keeps its time of day.
    dev.setFirstDate(*dt::encode(2009, 1, 10, 9, 30));
    // The odd times 09:30 and 18:45 serve to follow the pickers: the report's span replaces the
    // dates, so 1 March 09:30 and 9 March 18:45 are expected afterwards.
    dev.setLastDate(*dt::encode(2009, 2, 10, 18, 45));

    // The readings are copied into a shared constant set, so the pictures depend on this copy and
    // not on later changes to the program's own set.
    const ReportChartValues values =
        programChartValues(*ctx, std::make_shared<const ReadingSet>(*ctx->mainDM->readingSet));
    ChartPicture trend = reportChartPicture(values, ReportChart::Trend, 2);
    EXPECT_EQ(trend.note, "days");
    // Made from values: the screen is left as it was until it is told.
    EXPECT_EQ(dev.firstDate(), *dt::encode(2009, 1, 10, 9, 30));
    // Here the screens are told which views they are left on: trend view 2, which is the period,
    // and pie selection 1, which is the non-working days. The middle entry is empty and names no
    // view.
    ctx->navigator().leaveChartsOn(ChartViews{2, std::nullopt, 1});
    EXPECT_EQ(dev.firstDate(), *dt::encode(2009, 3, 1, 9, 30));
    EXPECT_EQ(dev.lastDate(), *dt::encode(2009, 3, 9, 18, 45));
    EXPECT_EQ(dev.timeScale(), TimeScale::Period);
    EXPECT_EQ(dev.mm1->toPlainText(), "days");
    // The chart at its screen size, never shown yet: the picture is what the screen paints.
    ASSERT_EQ(trend.size, dev.cht1->size());
    QImage replayed(trend.size, QImage::Format_RGB32);
    // Both images start with the same black, so pixels that neither drawing covers compare equal
    // and a missing background would show.
    replayed.fill(Qt::black);
    {
        QPainter painter(&replayed);
        trend.picture.play(&painter);
    }
    QImage onScreen(trend.size, QImage::Format_RGB32);
    onScreen.fill(Qt::black);
    {
        QPainter painter(&onScreen);
        dev.cht1->render(painter, QRect(QPoint(0, 0), trend.size));
    }
    // Inside the plot, where the readings are; axis texts may fall on other sub-pixels.
    const QRect plot = dev.cht1->geometryFor(onScreen.rect()).plot.toAlignedRect();
    // The comparison is limited to the plot rectangle, rounded outward to whole pixels. Comparing
    // the whole image would make the test depend on how axis texts are placed.
    EXPECT_EQ(replayed.copy(plot), onScreen.copy(plot));
    // 1 to 9 March, both included, gives nine slots.
    ASSERT_EQ(dev.trendSlots().size(), 9u); // one per day of the span

    // The pie: its day selection, and the area the screen paints.
    ChartPicture pie = reportChartPicture(values, ReportChart::Pie, 1);
    TfrmGraphPie &pieScreen = *ctx->screen<TfrmGraphPie>();
    // The selection was set by leaveChartsOn above, not by making the pie picture, which leaves
    // the screen alone.
    EXPECT_EQ(pieScreen.daySelection(), DaySelection::NonWorking);
    EXPECT_EQ(pie.size, QSize(832, 437));
    ASSERT_GT(pieScreen.area().chtTotalResult.total(), 0);
    QImage area(pie.size, QImage::Format_RGB32);
    area.fill(Qt::white);
    {
        QPainter painter(&area);
        pie.picture.play(&painter);
    }
    // The grabbed image is converted to the format of the replayed one, so that colours are
    // compared without a difference in alpha.
    const QImage screen = pieScreen.pnlPieArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect circle = pieCircleRect(pieAreaTotalRect(), pieScreen.area().chtTotalResult);
    // Three sample points: the centre of the pie, a point in its left half at mid-height, and one
    // 3 pixels inside the lower left corner of a meal area.
    for (const QPoint &at : {circle.center(), circle.topLeft() + QPoint(circle.width() / 4, circle.height() / 2),
                             pieAreaMealRect(MealWindow::AfterLunch).bottomLeft() + QPoint(3, -3)})
        EXPECT_EQ(area.pixelColor(at), screen.pixelColor(at)) << at.x() << "," << at.y();
}

namespace {

// Page=0 is the grouped layout and Page=1 one block per page. Both texts begin with a section
// header, so settings of an earlier section can be put in front of them.
const QByteArray kGroupedTrendAndLogbook = "[Print]\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n";
const QByteArray kSingleLogbookOnly = "[Print]\r\nPage=1\r\n[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n";

// The report's pictures, PDF and print job, written for Anna into a transfer folder.
class ReportExport : public ReportScreen
{
protected:
    QString transfer() const { return dir.filePath("to doctor"); }
    // Id, name and the time of the data, joined by underscores. showReport sets that time to 15
    // March 2009 14:30, hence 20090315143000.
    QString base() const { return transfer() + "/1111-1111-1111-1111_Anna Lee_20090315143000"; }

    // Rewrites the whole file, so nothing of earlier settings survives. The text in more follows
    // inside [Internet]: keys placed before its first section header belong to that section.
    void useSettings(const QString &transferFolder, const QByteArray &more)
    {
        writeFile(settingsFile(), "[System]\r\nSave Folder=" + saveFolder().toUtf8() + "\r\n[Internet]\r\nFile Path="
                                      + transferFolder.toUtf8() + "\r\n" + more);
    }

    // The report screen on `count` readings of Anna, whose name has a blank.
    void showReport(int count)
    {
        // The readings must be in memory before the report is shown, because its pages are made
        // then. Name and time are set afterwards; they decide the file names at export.
        useReadings(count);
        ctx->frmMain->actBtnReportExecute();
        ctx->screen<TfrmNewUser>()->record().id = kAnna;
        ctx->screen<TfrmNewUser>()->record().name = QStringLiteral("Anna Lee");
        ctx->setPatient(kAnna, QStringLiteral("Anna Lee"));
        ctx->mainDM->dataTimeStamp = *dt::encode(2009, 3, 15, 14, 30);
    }

    static QImage picture(const QString &file)
    {
        QFile jpeg(file);
        // A file that cannot be opened gives a null image, whose size matches no page, so a
        // missing picture fails the size check without a test of its own.
        return jpeg.open(QIODevice::ReadOnly) ? decodeJpeg(jpeg.readAll()) : QImage();
    }
};

} // namespace

TEST_F(ReportExport, OnePicturePerPageNamedAfterThePatientWithTheBlankKept)
{
    struct Case
    {
        QByteArray settings;
        int readings;
        int pictures;
    };
    // Grouped: the trend page and two logbook pages. Single-block logbook only: one.
    for (const Case &c : {Case{kGroupedTrendAndLogbook, 35, 3}, Case{kSingleLogbookOnly, 10, 1}}) {
        SCOPED_TRACE(c.settings.toStdString());
        // The folder is emptied and made again for each case, so that the later count of files
        // sees nothing of the case before.
        ASSERT_TRUE(QDir(transfer()).removeRecursively() && QDir().mkpath(transfer()));
        // A trailing separator in the folder gives no doubled one in the names.
        useSettings(transfer() + "/", c.settings);
        showReport(c.readings);
        // An earlier export of more pages: its extra picture is left alone.
        writeFile(base() + "_4.jpg", "older");

        // btn1 exports the grouped layout and btn2 the single-block one, which is why the button
        // has to match the settings of the case.
        if (c.pictures == 3)
            report().btn1Click();
        else
            report().btn2Click();
        EXPECT_EQ(report().pictureCount(), c.pictures);
        for (int n = 1; n <= c.pictures; ++n) {
            const QImage page = picture(base() + QStringLiteral("_%1.jpg").arg(n));
            ASSERT_EQ(page.size(), QSize(1588, 2300)) << n;
            // JPEG is lossy, so a white pixel may come back slightly darker; the limit leaves room
            // for that but would catch an image that was not filled.
            EXPECT_GT(qGray(page.pixel(3, 3)), 250) << "the picture starts white";
        }
        // One more than the pictures of this export: the older fourth picture is neither deleted
        // nor renamed.
        EXPECT_EQ(QDir(transfer()).entryList(QDir::Files).size(), c.pictures + 1);
        QFile older(base() + "_4.jpg");
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "older");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        report().hide(); // the next showing reads the next choices
    }
}

TEST_F(ReportExport, PercentSignsInTheNameStayInThePictureNames)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    useSettings(transfer(), kGroupedTrendAndLogbook);
    showReport(35);
    // The name is changed after showReport, which would set it to Anna Lee again.
    ctx->screen<TfrmNewUser>()->record().name = QStringLiteral("A%1B%2");
    ctx->setPatient(kAnna, QStringLiteral("A%1B%2"));
    report().btn1Click();
    // The expected names are joined with plus. Putting the number in with arg would replace the %1
    // inside the patient's name, which is just the mistake this test would detect.
    const QString stem = QStringLiteral("1111-1111-1111-1111_A%1B%2_20090315143000_");
    EXPECT_EQ(QDir(transfer()).entryList(QDir::Files, QDir::Name),
              QStringList({stem + "1.jpg", stem + "2.jpg", stem + "3.jpg"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ReportExport, AFailedExportNamesWhatFailedAndKeepsTheCountAndTheEarlierPictures)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    useSettings(transfer(), kGroupedTrendAndLogbook);
    showReport(35);
    report().btn1Click();
    ASSERT_EQ(report().pictureCount(), 3);

    // The second picture's place is taken by a folder.
    const QString second = base() + "_2.jpg";
    // A folder with the picture's name makes writing page 2 fail while page 1 still succeeds.
    ASSERT_TRUE(QFile::remove(second) && QDir().mkdir(second));
    // With the first picture removed, finding it again after the failure proves that the second
    // export wrote it and that it was kept.
    ASSERT_TRUE(QFile::remove(base() + "_1.jpg"));
    const std::string error = test::failureOf([&] { report().btn1Click(); });
    EXPECT_NE(error.find(second.toStdString()), std::string::npos) << error;
    EXPECT_EQ(picture(base() + "_1.jpg").size(), QSize(1588, 2300));
    // The count stays at that of the last complete export, 3, although one picture was written in
    // the failed one.
    EXPECT_EQ(report().pictureCount(), 3);

    // A transfer folder that is not there: named, and not made.
    const QString gone = dir.filePath("gone");
    // Settings are rewritten while the report stays open, so the transfer folder is read anew at
    // each export and not remembered from the showing.
    useSettings(gone, kGroupedTrendAndLogbook);
    const std::string missing = test::failureOf([&] { report().btn2Click(); });
    EXPECT_NE(missing.find(gone.toStdString()), std::string::npos) << missing;
    EXPECT_FALSE(QDir(gone).exists());
    EXPECT_EQ(report().pictureCount(), 3);
}

TEST_F(ReportExport, PagesDrawnOnWorkersMatchTheOneThreadExportByteForByteAndCancelKeepsTheEarlierOnes)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    useSettings(transfer(), kGroupedTrendAndLogbook);
    showReport(35);
    // The job holds what drawing needs, taken from the program once. The serial and the parallel
    // exports below share it, so a difference can come from the drawing alone.
    const ReportJob job = programReportJob(*ctx, report().reportChoices(), PageLayout::Grouped);
    ASSERT_EQ(job.pages.size(), 3);
    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The reference: each page drawn and saved on this thread, charts recorded as drawn.
    const QString serial = dir.filePath("serial");
    QImage page;
    for (int n = 0; n < 3; ++n) {
        // The same image object is used for the three pages, so each drawing must cover what the
        // page before left in it.
        renderReportPicture(job, n, page);
        SaveAsJpeg(serial + QStringLiteral("_%1.jpg").arg(n + 1), page);
    }
    // More workers than pages and fewer: every page the same bytes.
    for (const int workers : {1, 2, 4}) {
        SCOPED_TRACE(workers);
        const QString parallel = dir.filePath(QStringLiteral("parallel%1").arg(workers));
        // The empty argument means no progress callback. The returned names are in page order
        // whichever worker finishes first, as the loop below relies on entry n - 1 being page n.
        const QStringList written = writeReportPictures(job, parallel, {}, workers);
        ASSERT_EQ(written.size(), 3);
        for (int n = 1; n <= 3; ++n) {
            const QByteArray expected = bytes(serial + QStringLiteral("_%1.jpg").arg(n));
            // A file that cannot be read gives empty bytes; without this check two missing files
            // would count as equal.
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(bytes(written.at(n - 1)), expected) << n;
        }
    }

    // Cancelled before the third page: two pictures, the third never written.
    const QString cancelled = dir.filePath("cancelled");
    QStringList progress;
    // The callback gets the number of pages done before each further page. It returns true at 0
    // and 1 and false at 2, so pages 1 and 2 are written and page 3 is not begun.
    const QStringList two = writeReportPictures(job, cancelled, [&](int done, int total) {
        progress << QStringLiteral("%1/%2").arg(done).arg(total);
        return done < 2;
    });
    EXPECT_EQ(two, QStringList({cancelled + "_1.jpg", cancelled + "_2.jpg"}));
    EXPECT_EQ(progress, QStringList({"0/3", "1/3", "2/3"}));
    EXPECT_FALSE(QFile::exists(cancelled + "_3.jpg"));
}

// Each page drawn holds a picture of about 15 MB: at most four at once,
// whatever the cores, and never a thread without a page.
TEST(ReportExportWorkers, AtMostFourPagesInFlight)
{
    // A picture of 1588 by 2300 pixels at 4 bytes each takes 14,609,600 bytes, so four in flight
    // stay below 60 MB.
    struct Case
    {
        int asked;
        int pages;
        int workers;
    };
    const int cores = std::max(1, QThread::idealThreadCount());
    // Asking for 0 leaves the choice to the cores, up to 4. 16 is cut to 4, 2 is kept, 8 workers
    // for 3 pages become 3, and with no pages the result is still 1.
    for (const Case c : {Case{0, 22, std::min(cores, 4)}, Case{16, 22, 4}, Case{2, 22, 2}, Case{8, 3, 3}, Case{0, 1, 1},
                         Case{-1, 0, 1}})
        EXPECT_EQ(reportExportWorkers(c.asked, c.pages), c.workers) << c.asked << " for " << c.pages;
}

TEST_F(ReportExport, ThePdfHoldsTheWholeReportOnA4)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    useSettings(transfer(), kGroupedTrendAndLogbook);
    showReport(35);
    report().btnPdfClick();
    const QString pdf = base() + ".pdf";
    // The message is text 202 with the full path on the next line, and it is the sole message of
    // the export.
    EXPECT_EQ(messages, QStringList{ctx->texts().text(202) + "\n" + pdf});
    EXPECT_EQ(test::pdfPages(pdf), 3);
    EXPECT_TRUE(test::pdfInfo(pdf).contains("(A4)")) << test::pdfInfo(pdf).toStdString();
    const QString first = test::pdfPageText(pdf, 1);
    EXPECT_TRUE(first.contains(ctx->texts().text(20))) << first.toStdString();
    EXPECT_TRUE(first.contains("ID : " + kAnna)) << first.toStdString();
    const QString last = test::pdfPageText(pdf, 3);
    // The last of the 35 readings falls on 9 March. The pattern allows whatever white space the
    // text extraction puts between the two columns.
    EXPECT_TRUE(QRegularExpression("035\\s+2009-03-09").match(last).hasMatch()) << last.toStdString();
}

// glucalog-cli draws without the screens what the report screen exports: the
// same files, byte for byte, charts and notes included.
TEST_F(ReportExport, TheCommandLinesPicturesAndPdfAreTheProgramsFiles)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    // Every box is ticked and Page=1 gives each chart view a page of its own, so the comparison
    // covers each kind of page.
    useSettings(transfer(), "[Print]\r\nPage=1\r\n[Report]\r\nDeviation=1\r\nPie=1\r\nAverage=1\r\nLogBook=1\r\nStats=1\r\n");
    // Opens a real reading file instead of filling the set in memory, because the command line can
    // work from a file only.
    ctx->frmMain->actBtnDataViewExecute(); // Anna's newest reading file
    const QString readingFile = ctx->mainDM->currentFileName;
    writeFile(notesFilePath(readingFile, NotesScreen::Dot, 1), encodeNotes(QStringLiteral("after the holidays")));
    ctx->frmMain->actBtnReportExecute();
    report().btn2Click();
    report().btnPdfClick();
    const QStringList program = QDir(transfer()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    // Nine pages would be the chart views alone; more than nine shows that statistics and logbook
    // were exported as well.
    ASSERT_GT(program.size(), 9); // nine chart views, the statistics and the logbook
    ASSERT_EQ(report().pictureCount(), program.size());
    const QStringList programPdf = QDir(transfer()).entryList({"*.pdf"});
    ASSERT_EQ(programPdf.size(), 1);

    const QString cliFolder = dir.filePath("cli");
    ASSERT_TRUE(QDir().mkpath(cliFolder));
    // The command line runs on the same program folder, so it reads the same settings file and
    // makes the same choices of pages and layout.
    const test::CliResult pictures = test::runCli(programDir(), {"report", readingFile, "--patient", kAnna, "--jpeg", cliFolder});
    ASSERT_EQ(pictures.exitCode, 0) << pictures.err.toStdString();
    const QString pdf = cliFolder + "/report.pdf";
    const test::CliResult asPdf = test::runCli(programDir(), {"report", readingFile, "--patient", kAnna, "--pdf", pdf});
    ASSERT_EQ(asPdf.exitCode, 0) << asPdf.err.toStdString();

    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The names must agree too, so the command line has to find the same patient name and time of
    // data as the screen.
    EXPECT_EQ(QDir(cliFolder).entryList({"*.jpg"}, QDir::Files, QDir::Name), program);
    for (const QString &name : program)
        EXPECT_TRUE(bytes(cliFolder + "/" + name) == bytes(transfer() + "/" + name)) << name.toStdString();
    const QByteArray expected = bytes(transfer() + "/" + programPdf.first());
    ASSERT_FALSE(expected.isEmpty());
    // Equal bytes also mean that the PDF may hold nothing that differs from run to run, such as
    // the time of writing.
    EXPECT_TRUE(bytes(pdf) == expected) << "the PDFs differ";
    QString text;
    for (int page = 1; page <= test::pdfPages(pdf); ++page)
        text += test::pdfPageText(pdf, page);
    // Guards the comparison above: two files that both lack the note would be equal as well.
    EXPECT_TRUE(text.contains("after the holidays")) << text.toStdString();
}

TEST_F(ReportExport, NoReadingsOrNoTickedBoxOutputsNothingAndSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    struct Case
    {
        const char *what;
        QByteArray settings;
        int readings;
        int line;
    };
    // The first case has pages ticked but nothing to put on them, the second has readings but no
    // page. Each has its own text, so the user learns which of the two is missing.
    const Case cases[] = {
        {"no readings", kGroupedTrendAndLogbook, 0, TextLine::EmptyReport},
        {"no box", "[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=0\r\nStats=0\r\n", 35,
         TextLine::NoReportPage},
    };
    struct Output
    {
        const char *what;
        std::function<void(TfrmReport &)> run;
    };
    const Output outputs[] = {
        {"print", [](TfrmReport &r) { r.PrintClick(&r); }},
        {"pictures", [](TfrmReport &r) { r.btn1Click(); }},
        {"PDF", [](TfrmReport &r) { r.btnPdfClick(); }},
        {"send", [](TfrmReport &r) { r.actSendEmailExecute(); }},
    };
    for (const Case &c : cases) {
        // Save Type=2 stands in front of the first section header and so lands in [Internet]. With
        // it, sending just writes the pictures, and no server or mail program is needed.
        useSettings(transfer(), "Save Type=2\r\n" + c.settings);
        showReport(c.readings);
        for (const Output &o : outputs) {
            SCOPED_TRACE(std::string(c.what) + ", " + o.what);
            messages.clear();
            // The reason arrives as an error from the call itself. The message list has to stay
            // empty, or the user would be told of a success as well.
            EXPECT_EQ(test::failureOf([&] { o.run(report()); }), ctx->texts().text(c.line).toStdString());
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString(); // no "printed", no "saved"
            EXPECT_TRUE(QDir(transfer()).isEmpty());
            EXPECT_EQ(report().pictureCount(), 0);
        }
        report().hide(); // the next showing reads the next choices
    }
}

TEST_F(ReportExport, APrintJobHasASheetPerPageAndNoneWhenCancelledOrAChartFails)
{
    useSettings(transfer(), kGroupedTrendAndLogbook);
    showReport(35);
    ReportJob job = programReportJob(*ctx, report().reportChoices(), PageLayout::Grouped);
    const auto printerTo = [](const QString &file) {
        // A printer that writes to a PDF file, so that sheets can be counted and a cancelled job
        // leaves nothing behind that could be looked at by mistake.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return printer;
    };

    const QString whole = dir.filePath("whole.pdf");
    QStringList progress;
    // The printer is a temporary that lives to the end of this statement, so the file is closed
    // before its pages are counted. Returning true lets the job go on.
    EXPECT_TRUE(printReport(*printerTo(whole), job, [&](int done, int total) {
        progress << QStringLiteral("%1/%2").arg(done).arg(total);
        return true;
    }));
    EXPECT_EQ(test::pdfPages(whole), 3);
    EXPECT_EQ(progress, QStringList({"0/3", "1/3", "2/3", "3/3"}));

    const QString cancelled = dir.filePath("cancelled.pdf");
    // True at 0 and false at 1: the job stops when one page is done, and even that sheet must not
    // come out.
    EXPECT_FALSE(printReport(*printerTo(cancelled), job, [](int done, int) { return done < 1; }));
    EXPECT_FALSE(QFile::exists(cancelled));

    // The chart source of the job is replaced by one that throws. The trend page comes first, so
    // the failure happens while the job is already open.
    job.charts = [](ReportChart, int) -> ChartPicture { throw GlucalogError("Could not write \"tmp.wmf\"."); };
    const QString failed = dir.filePath("failed.pdf");
    EXPECT_THROW(printReport(*printerTo(failed), job), GlucalogError);
    EXPECT_FALSE(QFile::exists(failed));
}

namespace {

// Stands in for the desktop's mail program while it lives.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Qt calls the handler by the name of the slot, so open must remain a slot of that name and
    // the class needs Q_OBJECT; as it is declared in a source file, the .moc file is included at
    // the end.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    // Without this, Qt would keep a pointer to a destroyed object and use it for the next mailto
    // link.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

// Send with the report of 35 readings in the grouped layout: three pictures.
class ReportSend : public ReportExport
{
protected:
    // The first argument continues [Internet], so it holds bare keys. The second follows [Report]
    // and has to begin with a section header of its own.
    void useSendSettings(const QByteArray &internet, const QByteArray &more = {})
    {
        ASSERT_TRUE(QDir().mkpath(transfer()));
        useSettings(transfer(), internet + kGroupedTrendAndLogbook + more);
        showReport(35);
    }

    void useFtp(const test::FtpServer &server, const QString &user, const QString &password)
    {
        QString error;
        // The password goes into the vault and not into the settings file, which carries host and
        // user alone.
        ASSERT_TRUE(ctx->vault().write(ftpPasswordService(ctx->paths()), ftpPasswordKey(), password, error));
        useSendSettings("Save Type=1\r\nFTP Host=" + server.hostSetting().toUtf8() + "\r\nFTP ID=" + user.toUtf8()
                        + "\r\n");
    }

    QString pictureName(int n) const { return QFileInfo(base() + QStringLiteral("_%1.jpg").arg(n)).fileName(); }
    QByteArray localPicture(int n) const
    {
        QFile file(base() + QStringLiteral("_%1.jpg").arg(n));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sends and waits, with the event loop running, until the send has ended.
    void sendAndWait()
    {
        // Sending over the network returns at once and goes on in the event loop, so a plain sleep
        // would not let it end. The wait stops as soon as sending() is false, after a minute at
        // the latest.
        report().actSendEmailExecute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !report().sending(); }, 60000));
    }

    QString text(int line) { return ctx->texts().text(line); }

    static test::FtpServer *startServer(test::FtpServer &server)
    {
        QString error;
        EXPECT_TRUE(server.start(error)) << error.toStdString();
        return &server;
    }
};

} // namespace

TEST_F(ReportSend, PicturesOnlySaysSavedAndAFailedExportStopsTheSend)
{
    useSendSettings("Save Type=2\r\n");
    // Sends through the button itself, so that its connection to the action is covered; the other
    // tests call the action.
    report().NxGlyphButton1->click();
    EXPECT_EQ(messages, QStringList{text(TextLine::Saved) + "."});
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(localPicture(n).isEmpty()) << n;

    messages.clear();
    useSettings(dir.filePath("gone"), "[Internet]\r\nSave Type=2\r\n" + kGroupedTrendAndLogbook);
    // The pictures are made before anything is said or sent, so a missing folder ends the whole
    // send with an error and no Saved message.
    EXPECT_THROW(report().actSendEmailExecute(), GlucalogError);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportSend, MailHandsTheExactLinkToTheMailProgram)
{
    UrlCatcher catcher;
    useSendSettings("Save Type=0\r\n",
                    "[E-Mail]\r\nCC=doc@clinic.example?cc=spy@evil.example\r\nSubject=Glucose report 50%\r\n"
                    "Message=Dear doctor,_NEWLINE_values & notes #1\r\n");
    report().actSendEmailExecute();
    ASSERT_EQ(catcher.urls.size(), 1);
    // The question mark and equals sign in the address become %3F and %3D, so the text after them
    // stays part of the address and adds no second recipient field. The percent sign becomes %25,
    // & and # become %26 and %23, and _NEWLINE_ becomes %0D%0A.
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded).toStdString(),
              "mailto:doc@clinic.example%3Fcc%3Dspy@evil.example?Subject=Glucose%20report%2050%25"
              "&Body=Dear%20doctor%2C%0D%0Avalues%20%26%20notes%20%231");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The link cannot carry attachments, so the pictures still have to be in the transfer folder
    // for the user to add.
    EXPECT_FALSE(localPicture(3).isEmpty());
}

TEST_F(ReportSend, FtpUploadsEveryPictureAndASecondSendAppendsOverItsOwnLogin)
{
    test::FtpServer server;
    startServer(server);
    useFtp(server, test::FtpServer::kUser, test::FtpServer::kPassword);

    report().actSendEmailExecute();
    // Checked before the event loop runs again, so it shows the state during the send: button
    // disabled and progress bar visible.
    ASSERT_TRUE(report().sending());
    EXPECT_FALSE(report().NxGlyphButton1->isEnabled());
    EXPECT_TRUE(report().pbSend->isVisible());
    // A second Send while this one runs is refused, not queued.
    report().actSendEmailExecute();
    // If the second Send had been queued, there would be a second message, files of double length
    // and two logins; the checks below expect one of each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report().sending(); }, 60000));
    EXPECT_EQ(messages, QStringList{text(TextLine::FtpUploadFinished)});
    EXPECT_EQ(report().pbSend->format(), QStringLiteral("3 / 3"));
    // The bar counts in thousandths of the whole and not in files, so 1000 is its full value while
    // the text says 3 / 3.
    EXPECT_EQ(report().pbSend->value(), 1000);
    EXPECT_FALSE(report().pbSend->isVisible());
    EXPECT_TRUE(report().NxGlyphButton1->isEnabled());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(server.remoteFile(pictureName(n)), localPicture(n)) << n;
    EXPECT_EQ(server.logins(), 1);

    messages.clear();
    sendAndWait();
    EXPECT_EQ(messages, QStringList{text(TextLine::FtpUploadFinished)});
    // The server adds to a file that is already there, so after two sends each remote file holds
    // the same picture twice.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(server.remoteFile(pictureName(n)), localPicture(n) + localPicture(n)) << n;
    EXPECT_EQ(server.logins(), 2);
    EXPECT_EQ(server.connections(), 2);
}

// The keyring can be slow and asks in a loop of its own: the report shows,
// pages and sends without it until the FTP login needs the password, once.
TEST_F(ReportSend, TheKeyringIsAskedAtTheFirstFtpLoginOnly)
{
    test::FtpServer server;
    startServer(server);
    // Put straight into the store behind the vault, so that no write through the vault could make
    // the password known to it before the first login.
    secrets->store.insert(ftpPasswordService(ctx->paths()) + ftpPasswordKey(), test::FtpServer::kPassword);
    useSendSettings("Save Type=1\r\nFTP Host=" + server.hostSetting().toUtf8() + "\r\nFTP ID="
                    + QByteArray(test::FtpServer::kUser) + "\r\n");
    // A repaint runs at once, without the event loop, and the click makes the pages anew; neither
    // may reach for the password.
    report().pb1->repaint();
    report().chkPiePrint->click();
    EXPECT_EQ(secrets->reads, 0);

    sendAndWait();
    EXPECT_EQ(messages, QStringList{text(TextLine::FtpUploadFinished)});
    EXPECT_EQ(server.logins(), 1);
    EXPECT_EQ(secrets->reads, 1);

    sendAndWait();
    EXPECT_EQ(server.logins(), 2);
    // The second send logs in again but reads the store no further: the password of the first read
    // is kept.
    EXPECT_EQ(secrets->reads, 1);
}

TEST_F(ReportSend, FtpLoginOrSettingsFailuresUploadNothing)
{
    test::FtpServer server;
    startServer(server);

    // A wrong password: line 143 with the reason below it, never the password.
    const QString wrong = QStringLiteral("wrong-secret-42");
    useFtp(server, test::FtpServer::kUser, wrong);
    sendAndWait();
    ASSERT_EQ(messages.size(), 1);
    const QStringList lines = messages[0].split('\n');
    // Exactly two lines: the program's own text and below it the reason, whose wording is left
    // open because it comes from the connection.
    ASSERT_EQ(lines.size(), 2) << messages[0].toStdString();
    EXPECT_EQ(lines[0], text(TextLine::FtpConnectFailed));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(messages[0].contains(wrong));
    EXPECT_FALSE(server.hasRemoteFile(pictureName(1)));
    EXPECT_EQ(server.logins(), 0);

    // An empty user: line 55 and no connection, the pictures written all the same.
    messages.clear();
    // The failed login above has already connected, so the count is compared with this value and
    // not with 0.
    const int connections = server.connections();
    // Finding the first picture again afterwards proves that the export ran although the settings
    // do not allow a connection.
    ASSERT_TRUE(QFile::remove(base() + "_1.jpg"));
    useFtp(server, QString(), test::FtpServer::kPassword);
    report().actSendEmailExecute();
    // No wait is needed: missing settings are found before the upload starts, so the send is over
    // when the call returns.
    EXPECT_FALSE(report().sending());
    EXPECT_EQ(messages, QStringList{text(TextLine::FtpSettingInvalid)});
    EXPECT_EQ(server.connections(), connections);
    EXPECT_FALSE(localPicture(1).isEmpty());
}

TEST_F(ReportSend, TheUploadSendsTheExportedFilesWhateverIsChosenDuringTheLogin)
{
    test::FtpServer server;
    startServer(server);
    useFtp(server, test::FtpServer::kUser, test::FtpServer::kPassword);
    report().actSendEmailExecute();
    ASSERT_TRUE(report().sending());
    // Another patient while the login runs: the upload still sends Anna's pictures.
    ctx->screen<TfrmNewUser>()->record().id = kBert;
    ctx->screen<TfrmNewUser>()->record().name = QStringLiteral("Bert");
    ctx->mainDM->dataTimeStamp = *dt::encode(2009, 3, 20, 9, 0);
    // File names are built from id, name and time, and all three have changed by now. The upload
    // passes only if it kept the list of files made at export.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report().sending(); }, 60000));
    EXPECT_EQ(messages, QStringList{text(TextLine::FtpUploadFinished)});
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(server.remoteFile(pictureName(n)), localPicture(n)) << n;

    // A failure before the first file ends the send: shown, and Send usable again.
    showReport(35);
    messages.clear();
    report().actSendEmailExecute();
    ASSERT_TRUE(report().sending());
    // The pictures are already written when the call returns, but the event loop has not run
    // since, so the folder disappears before the first file can be read.
    ASSERT_TRUE(QDir(transfer()).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report().sending(); }, 60000));
    EXPECT_TRUE(report().NxGlyphButton1->isEnabled());
    EXPECT_FALSE(report().pbSend->isVisible());
    ASSERT_FALSE(messages.isEmpty());
    // The message names the first picture as the one that failed. The last message is taken, so
    // others may come before it.
    EXPECT_TRUE(messages.last().startsWith(text(TextLine::FtpTransferFailed) + "\n" + pictureName(1)))
        << messages.join('\n').toStdString();
}

TEST_F(ReportSend, ARefusedPictureStopsTheRestAndIsNamedAfterTheEnd)
{
    ASSERT_TRUE(QDir().mkpath(transfer()));
    // The server is given the name of the file it shall refuse, here the second of three, so that
    // there is one before it and one after.
    test::FtpServer server(QFileInfo(base() + "_2.jpg").fileName());
    startServer(server);
    useFtp(server, test::FtpServer::kUser, test::FtpServer::kPassword);
    sendAndWait();
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    // The end of the upload is told first and the failed file second. Picture 1 stays on the
    // server, and picture 3 is not tried.
    EXPECT_EQ(messages[0], text(TextLine::FtpUploadFinished));
    EXPECT_TRUE(messages[1].startsWith(text(TextLine::FtpTransferFailed) + "\n" + pictureName(2))) << messages[1].toStdString();
    EXPECT_EQ(server.remoteFile(pictureName(1)), localPicture(1));
    EXPECT_FALSE(server.hasRemoteFile(pictureName(2)));
    EXPECT_FALSE(server.hasRemoteFile(pictureName(3)));
    EXPECT_EQ(server.logins(), 1);
}

// A server not trusted yet, by SFTP and by FTPS: the question shows its
// fingerprint, No sends nothing and stores nothing, Yes stores it and the send
// goes on; a changed one is asked about in the strongest words.
TEST_F(ReportSend, AServerNotTrustedIsAskedAboutAndYesSendsOn)
{
    QStringList questions;
    bool answer = false;
    // The answer is captured by reference, so a test step can change it between two sends without
    // setting a new sink.
    ctx->setQuestionSink([&](const QString &text) {
        questions << text;
        return answer;
    });
    test::SshServer ssh;
    test::FtpsServer ftps;
    // Protocol 2 belongs to the SSH server and 1 to the FTPS server. The third value is a stored
    // fingerprint that differs from the server's own, written in the form of its protocol.
    const struct
    {
        test::SecureServer *server;
        QByteArray protocol;
        QByteArray otherFingerprint;
    } cases[] = {{&ssh, "2", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, {&ftps, "1", "AA:BB:CC"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocol.toStdString());
        test::SecureServer &server = *c.server;
        QString error;
        ASSERT_TRUE(server.start(error)) << error.toStdString();
        const auto useServer = [&](const QByteArray &fingerprint) {
            QString vaultError;
            ASSERT_TRUE(ctx->vault().write(ftpPasswordService(ctx->paths()), ftpPasswordKey(),
                                           test::SecureServer::kPassword, vaultError));
            QByteArray internet = "Save Type=1\r\nProtocol=" + c.protocol + "\r\nFTP Host="
                                  + server.hostSetting().toUtf8() + "\r\nFTP ID=" + test::SecureServer::kUser + "\r\n";
            // Without a fingerprint the key is left out, which is the state of a server that was
            // never accepted. With one, the program takes the server for known and compares.
            if (!fingerprint.isEmpty())
                internet += "Host Fingerprint=" + fingerprint + "\r\n";
            useSendSettings(internet);
        };
        // Three lines, a blank line and then the question. The text is compared as a whole, so the
        // fingerprint has to stand in its place between the explanation and the advice to compare
        // it.
        const QString unknown = QStringList{text(TextLine::ServerIdentityUnknown),
                                            text(TextLine::ServerFingerprint).arg(server.fingerprint()),
                                            text(TextLine::CompareFingerprint)}
                                    .join('\n')
            + "\n\n" + text(TextLine::TrustServerQuestion);

        questions.clear();
        messages.clear();
        answer = false;
        useServer({});
        sendAndWait();
        EXPECT_EQ(questions, QStringList{unknown});
        // Answering No is the user's own decision, so it is followed by no error message.
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(server.remoteFiles().isEmpty());
        EXPECT_TRUE(ctx->mainDM->settings.hostFingerprint.isEmpty());

        questions.clear();
        // The settings are not written again: the No before has stored nothing, so the same
        // question must come a second time.
        answer = true;
        sendAndWait(); // the question, then the login again
        // A send can pause between the question and the new login, so sending() alone may be false
        // too early. Waiting for a message as well makes sure that the upload has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !report().sending() && !messages.isEmpty(); }, 60000));
        EXPECT_EQ(questions, QStringList{unknown});
        EXPECT_EQ(messages, QStringList{text(TextLine::FtpUploadFinished)});
        EXPECT_EQ(ctx->mainDM->settings.hostFingerprint, server.fingerprint());
        EXPECT_EQ(server.remoteFiles(), QStringList({pictureName(1), pictureName(2), pictureName(3)}));
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(server.remoteFile(pictureName(n)), localPicture(n)) << n;

        questions.clear();
        messages.clear();
        answer = false;
        // Writing the settings again replaces the fingerprint just accepted by the different one,
        // so the server now looks like one whose identity has changed.
        useServer(c.otherFingerprint);
        sendAndWait();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith(text(TextLine::ServerIdentityChanged) + "\n"
                                            + text(TextLine::TrustedFingerprint).arg(QString::fromLatin1(c.otherFingerprint))))
            << questions[0].toStdString();
        // Both fingerprints must be in the question: the stored one near its beginning and the
        // server's present one after it, so that the user can compare them.
        EXPECT_TRUE(questions[0].contains(server.fingerprint()));
        EXPECT_TRUE(messages.isEmpty());
    }
}

#include "ReportScreenTest.moc"
