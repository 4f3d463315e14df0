/*
 * Shows a patient's report page by page and sends the same pages to a printer, a PDF file or
 * picture files for mail or FTP. A change of check box, page or text table leads to
 * preparePreview, which builds the selected page and its chart pictures into m_preview; painting
 * later just draws what lies there. Printing and exporting build a fresh ReportJob from the same
 * check boxes and then move the chart screens to the last views used. An export leaves its file
 * names in m_pictureFiles, and the FTP send runs from there through signals: login, a one-second
 * timer, upload, sendFinished.
 */
#include "report/ui/TfrmReport.h"

#include "context/AppContext.h"
#include "context/Navigator.h"
#include "context/TMainDM.h"
#include "report/FtpUpload.h"
#include "report/MailLink.h"
#include "report/ReportFiles.h"
#include "report/ReportSender.h"
#include "report/ui/ReportOutput.h"
#include "report/ui/ReportPainter.h"
#include "report/ui/ReportSources.h"
#include "charts/Thresholds.h"
#include "store/Errors.h"
#include "store/TextTable.h"
#include "ui/AccessibleRoles.h"
#include "ui/ErrorBoundary.h"
#include "ui/FitText.h"
#include "ui/KeyboardAccess.h"
#include "views/ui/TfrmNewUser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace glucalog {

namespace {

// The page in pixels. ReportPainter is given this size through pb1->size(), and the scroll area's
// width is derived from it.
constexpr QSize kPreviewSize(793, 1150);
// Height of the window onto the page: 1150 - 465 leaves 685 pixels to scroll.
constexpr int kPreviewVisible = 465;

// The preview box: white, painted by the screen.
class PreviewBox : public QWidget
{
public:
    // Made without a parent because ScrollBox1 takes ownership in setWidget.
    explicit PreviewBox(TfrmReport &form) : QWidget(nullptr), m_form(form)
    {
        setObjectName(QStringLiteral("pb1"));
        setFixedSize(kPreviewSize);
        // Qt no longer clears the background, so paintEvent has to fill the whole box itself;
        // otherwise remains of the page before would show through.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A click on the page gives it the keys.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        m_form.pb1Paint(painter);
    }

private:
    TfrmReport &m_form;
};

} // namespace

// The width comes from the style, which adds its frame and arrows to the text size given here.
PageSpinBox::PageSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // With typing off, the value changes by steps or by code, so no half-typed page number reaches
    // the preview.
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignRight);
    // Room for two characters beside the arrows.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8, fontMetrics().height());
    setFixedWidth(style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this).width());
}

// The up arrow asks for +1 and gets -1: on page 3 it leads to page 2. QSpinBox still holds the
// result inside the range.
void PageSpinBox::stepBy(int steps)
{
    QSpinBox::stepBy(-steps);
}

// Swaps the two flags to match stepBy. On page 1 of 5 the base class allows just the up step;
// reversed, the down arrow is live and the up arrow is grey. Without this the arrows would be
// blocked at the wrong ends.
QAbstractSpinBox::StepEnabled PageSpinBox::stepEnabled() const
{
    const StepEnabled forward = QSpinBox::stepEnabled();
    StepEnabled reversed;
    if (forward.testFlag(StepUpEnabled))
        reversed |= StepDownEnabled;
    if (forward.testFlag(StepDownEnabled))
        reversed |= StepUpEnabled;
    return reversed;
}

TfrmReport::TfrmReport(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("REPORT"))
{
    tntlTitle = createTitle();

    // The five boxes differ in name and left edge alone and share one handler, which reads them
    // all again through reportChoices.
    const auto checkBox = [this](const char *name, int left) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(left, 130, 154, 26);
        connect(box, &QCheckBox::clicked, this, guarded([this] { chkDevPrintClick(); }));
        // The filter lets pageKey see the arrow keys before a focused box uses them to move the
        // focus.
        box->installEventFilter(this);
        return box;
    };
    chkDevPrint = checkBox("chkDevPrint", 24);
    chkPiePrint = checkBox("chkPiePrint", 182);
    chkAvgPrint = checkBox("chkAvgPrint", 340);
    chkLogBookPrint = checkBox("chkLogBookPrint", 498);
    chkStatsPrint = checkBox("chkStatsPrint", 656);

    sSpinEdit1 = new PageSpinBox(this);
    sSpinEdit1->setObjectName(QStringLiteral("sSpinEdit1"));
    // Moves the value from 0 to 1, which emits valueChanged. The signal is connected further down,
    // so the handler does not run here, before pb1 exists.
    sSpinEdit1->setRange(1, 1);
    sSpinEdit1->move(24, 166);
    sSpinEdit1->resize(sSpinEdit1->width(), 28);
    sSpinEdit1->installEventFilter(this);
    connect(sSpinEdit1, &QSpinBox::valueChanged, this, guarded([this] { sSpinEdit1Change(); }));
    tntlTotalPages = new QLabel(this);
    tntlTotalPages->setObjectName(QStringLiteral("tntlTotalPages"));
    tntlTotalPages->setGeometry(sSpinEdit1->geometry().right() + 4, 166, 200, 28);

    btn3 = new QPushButton(this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->hide();
    connect(btn3, &QPushButton::clicked, this, guarded([this] { btn3Click(); }));

    btnPdf = new QPushButton(this);
    btnPdf->setObjectName(QStringLiteral("btnPdf"));
    btnPdf->setGeometry(456, 162, 116, 34);
    connect(btnPdf, &QPushButton::clicked, this, guarded([this] { btnPdfClick(); }));
    btnPrint = new QPushButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setGeometry(580, 162, 116, 34);
    // The button goes along as sender so that print ends with its message.
    connect(btnPrint, &QPushButton::clicked, this, guarded([this] { onReportPrint(btnPrint); }));
    NxGlyphButton1 = new QPushButton(this);
    NxGlyphButton1->setObjectName(QStringLiteral("NxGlyphButton1"));
    NxGlyphButton1->setGeometry(704, 162, 116, 34);
    connect(NxGlyphButton1, &QPushButton::clicked, this, guarded([this] { NxGlyphButton1Click(); }));
    for (QPushButton *button : {btnPdf, btnPrint, NxGlyphButton1})
        button->installEventFilter(this);

    tmrSend = new QTimer(this);
    tmrSend->setObjectName(QStringLiteral("tmrSend"));
    tmrSend->setSingleShot(true);
    tmrSend->setInterval(1000);
    connect(tmrSend, &QTimer::timeout, this, guarded([this] { tmrSendTimer(); }));
    pbSend = new QProgressBar(this);
    pbSend->setObjectName(QStringLiteral("pbSend"));
    pbSend->setGeometry(300, 170, 148, 20);
    // The bar counts in thousandths, while its text names picture and count: picture 2 of 5 reads
    // "2 / 5" whatever the bar's fill.
    pbSend->setRange(0, 1000);
    pbSend->hide();
    m_sender = new ReportSender(ctx.texts(), this);
    // A successful login starts the one-second wait, and its timeout starts the upload. The
    // overload has to be named because QTimer::start also exists with an interval.
    connect(m_sender, &ReportSender::loggedIn, tmrSend, qOverload<>(&QTimer::start));
    connect(m_sender, &ReportSender::progress, pbSend, [bar = pbSend](int picture, int count, int permille) {
        bar->setFormat(QStringLiteral("%1 / %2").arg(picture).arg(count));
        bar->setValue(permille);
    });
    connect(m_sender, &ReportSender::finished, this, guarded([this](const SendResult &result) { sendFinished(result); }));

    pb1 = new PreviewBox(*this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport exactly as wide as the page, so no horizontal
    // scrolling is needed.
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setWidget(pb1);
    const int width = kPreviewSize.width() + ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Centred on a form width of 834: with a 17-pixel scroll bar the box is 810 wide and starts at
    // 12.
    ScrollBox1->setGeometry((834 - width) / 2, 208, width, kPreviewVisible);
    // The box's own wheel steps would not move by the wheel's delta.
    ScrollBox1->viewport()->installEventFilter(this);
    pb1->installEventFilter(this);

    captionTexts();
    // A visible report is rebuilt as well, since the page label and the preview carry texts. A
    // hidden one gets that from FormShow.
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] {
        captionTexts();
        if (isVisible())
            btn3Click();
    }));
}

void TfrmReport::captionTexts()
{
    const TextTable &texts = m_ctx.texts();
    tntlTitle->setText(texts.text(TextLine::ReportTitle));
    const struct
    {
        QCheckBox *box;
        int line;
    } boxes[] = {{chkDevPrint, TextLine::Deviation}, {chkPiePrint, TextLine::Pie}, {chkAvgPrint, TextLine::Dot},
                 {chkLogBookPrint, TextLine::Logbook}, {chkStatsPrint, TextLine::Statistics}};
    for (const auto &b : boxes)
        setFittingText(b.box, font(), texts.text(b.line));
    // One face for the three buttons side by side: the largest that fits them all.
    const struct
    {
        QPushButton *button;
        int line;
    } buttons[] = {{btnPdf, TextLine::SavePdf}, {btnPrint, TextLine::Print}, {NxGlyphButton1, TextLine::Send}};
    // Starts at the form's font and ends at the smallest face any button needed: fitted sizes of
    // 14, 12 and 13 pixels give 12 for all three. QFontInfo supplies the pixel size really used,
    // even where the font was set in points.
    QFont common = font();
    for (const auto &b : buttons) {
        setFittingText(b.button, font(), texts.text(b.line));
        if (QFontInfo(b.button->font()).pixelSize() < QFontInfo(common).pixelSize())
            common = b.button->font();
    }
    for (const auto &b : buttons)
        b.button->setFont(common);
    // The keys follow the captions because setting a button's text overwrites its shortcut.
    setButtonKey(btnPdf, QKeySequence(Qt::CTRL | Qt::Key_S));
    setButtonKey(btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    setButtonKey(NxGlyphButton1, QKeySequence(Qt::CTRL | Qt::Key_E));
    sSpinEdit1->setAccessibleName(texts.text(TextLine::Pages));
    ScrollBox1->setAccessibleName(texts.text(TextLine::ReportTitle));
}

// A spontaneous event comes from the window system, such as a restore after minimising. Acting on
// it would go back to page 1 and replace the ticked boxes by the saved ones.
void TfrmReport::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    FormActivate();
}

// Minimising does not save the choices; leaving the screen does.
void TfrmReport::hideEvent(QHideEvent *event)
{
    ScreenForm::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TfrmReport::FormShow()
{
    // Cleared before the preview is built, so that a problem still present is told again on this
    // showing.
    m_toldProblems.clear();
    // The choices must be in the boxes before btn3Click, which counts the pages from them.
    LoadReportChoices();
    sSpinEdit1->setValue(1);
    btn3Click();
}

void TfrmReport::FormHide()
{
    SaveReportChoices();
}

void TfrmReport::FormActivate()
{
    // A save folder the editor cannot use is told; the report still shows.
    try {
        m_ctx.mainDM->session.reloadPatient();
    } catch (const GlucalogError &e) {
        m_ctx.showMessage(e.message());
    }
}

ReportChoices TfrmReport::reportChoices() const
{
    ReportChoices choices;
    choices.deviation = chkDevPrint->isChecked();
    choices.pie = chkPiePrint->isChecked();
    choices.average = chkAvgPrint->isChecked();
    choices.logBook = chkLogBookPrint->isChecked();
    choices.stats = chkStatsPrint->isChecked();
    return choices;
}

// setChecked emits no clicked signal, so filling the boxes does not start chkDevPrintClick five
// times. The caller has to rebuild the preview afterwards, as FormShow does with btn3Click.
void TfrmReport::setChoices(const ReportChoices &choices)
{
    chkDevPrint->setChecked(choices.deviation);
    chkPiePrint->setChecked(choices.pie);
    chkAvgPrint->setChecked(choices.average);
    chkLogBookPrint->setChecked(choices.logBook);
    chkStatsPrint->setChecked(choices.stats);
}

void TfrmReport::LoadReportChoices()
{
    setChoices(loadReportChoices(m_ctx.paths().settingsFile()));
}

void TfrmReport::SaveReportChoices()
{
    saveReportChoices(reportChoices(), m_ctx.paths().settingsFile());
}

// With nothing ticked the selector is locked and just the preview is rebuilt. Otherwise the
// selector returns to page 1 and btn3Click counts again, which also decides whether the selector
// stays enabled.
void TfrmReport::chkDevPrintClick()
{
    if (!reportChoices().any()) {
        sSpinEdit1->setEnabled(false);
    } else {
        sSpinEdit1->setEnabled(true);
        sSpinEdit1->setValue(1);
        btn3Click();
    }
    preparePreview();
}

// Runs when the value really changes. Setting page 1 while on page 1 emits nothing, so btn3Click
// prepares and names the page itself.
void TfrmReport::sSpinEdit1Change()
{
    preparePreview();
    namePreviewPage();
}

// Gives assistive tools the page's name and a spoken summary of its content. The pages are worked
// out anew from the check boxes; with no readings the list is empty and the summary is cleared.
void TfrmReport::namePreviewPage()
{
    pb1->setAccessibleName(m_ctx.texts().text(TextLine::PageOfPages).arg(sSpinEdit1->value()).arg(m_pageCount));
    const TMainDM &dm = *m_ctx.mainDM;
    const ReadingSet &set = *dm.readingSet;
    const Readings readings = dm.session.readings();
    const QVector<ReportPage> pages = readings.empty() ? QVector<ReportPage>()
                                                       : programReportPages(m_ctx, reportChoices(), pageLayoutOf(dm.settings));
    const int selected = sSpinEdit1->value();
    if (selected < 1 || selected > pages.size()) {
        setSpokenDescription(pb1, QString());
        return;
    }
    const std::optional<HistoryPeriod> &history = dm.session.history();
    // The figures cover the chosen history period, or without one the span from the first to the
    // last reading of the set.
    const std::optional<GlucoseStats> stats =
        glucoseStats(readings, history ? history->window : ChartWindow{set.firstDateTime, set.lastDateTime},
                     chartThresholds(dm.session.record(), dm.settings.displayUnit != 0));
    setSpokenDescription(pb1, reportPageSummary(pages[selected - 1], stats, dm.settings.displayUnit,
                                                 m_ctx.texts().lines()));
}

void TfrmReport::btn3Click()
{
    TMainDM &dm = *m_ctx.mainDM;
    // Read first, because the page layout in the settings decides how many pages there are.
    dm.readSettings();
    const int readings = int(dm.session.readings().size());
    const QString pagesText = m_ctx.texts().text(TextLine::Pages);
    if (readings <= 0) {
        tntlTotalPages->setText(pageCountLabel(0, readings, pagesText));
        sSpinEdit1->setEnabled(false);
        preparePreview();
        namePreviewPage();
        return;
    }
    // Stored before the range changes: setRange may pull the value down, say from 7 to 3, and the
    // handler this sets off already names the page with m_pageCount.
    m_pageCount = int(programReportPages(m_ctx, reportChoices(), pageLayoutOf(dm.settings)).size());
    tntlTotalPages->setText(pageCountLabel(m_pageCount, readings, pagesText));
    // With no pages the range stays 1 to 1; the preview then finds 1 greater than 0 and draws no
    // page body.
    sSpinEdit1->setRange(1, std::max(1, m_pageCount));
    sSpinEdit1->setValue(1);
    // No page to move to with one page, nor with none.
    sSpinEdit1->setEnabled(m_pageCount > 1);
    preparePreview();
    namePreviewPage();
}

// Follows the layout the preview was prepared with, not the current settings, so that preview
// accepts it.
void TfrmReport::pb1Paint(QPainter &painter)
{
    if (m_previewLayout == PageLayout::Grouped)
        btnPreview1Click(painter);
    else
        btnPreview2Click(painter);
}

void TfrmReport::btnPreview1Click(QPainter &painter)
{
    preview(painter, PageLayout::Grouped);
}

void TfrmReport::btnPreview2Click(QPainter &painter)
{
    preview(painter, PageLayout::Single);
}

// Leaves one of three states: m_previewShown false without readings, which paints a white box;
// m_previewPage 0 when the selected page does not exist, which paints header and footer; or a page
// number with its pictures ready.
void TfrmReport::preparePreview()
{
    // The repaint is merely queued here, so it finds the state set below rather than the old one.
    pb1->update();
    m_previewShown = false;
    m_previewPage = 0;
    m_preview = ReportJob();
    const TMainDM &dm = *m_ctx.mainDM;
    const int readings = int(dm.session.readings().size());
    if (readings < 1)
        return;
    m_previewLayout = pageLayoutOf(dm.settings);
    m_preview.input = programReportInput(m_ctx);
    m_preview.pages = programReportPages(m_ctx, reportChoices(), m_previewLayout);
    m_previewShown = true;
    const int selected = sSpinEdit1->value();
    if (selected < 1 || selected > m_preview.pages.size())
        return;
    m_previewPage = selected;
    const ReportPage &page = m_preview.pages[selected - 1];
    const ReportChartValues values = programChartValues(m_ctx, m_preview.input.readings);
    // Shared with the lambda below, which keeps the pictures alive after this function returns;
    // copies of the job then share one map. A chart and view not in the map yields an empty
    // ChartPicture.
    auto pictures = std::make_shared<QMap<std::pair<ReportChart, int>, ChartPicture>>();
    QStringList problems;
    for (const ChartBlock &block : page.blocks) {
        QString problem;
        pictures->insert({block.chart, block.view}, reportChartPicture(values, block.chart, block.view, &problem));
        if (!problem.isEmpty())
            problems << problem;
    }
    m_preview.charts = [pictures](ReportChart chart, int view) { return pictures->value({chart, view}); };
    // Comes last because it may show messages: a repaint behind one finds m_preview complete.
    leaveChartsOnLastViews({page}, problems);
}

// Draws nothing if the layout asked for is not the prepared one, since the stored pages were made
// for the other.
void TfrmReport::preview(QPainter &painter, PageLayout layout)
{
    if (!m_previewShown || layout != m_previewLayout)
        return;
    ReportPainter page(painter, pb1->size(), m_preview.input);
    if (m_previewPage > 0) {
        page.drawPage(m_preview.pages[m_previewPage - 1], m_previewPage, int(m_preview.pages.size()), m_preview.charts);
    } else {
        page.DrawPageHeader();
        page.DrawPageFooter();
    }
}

void TfrmReport::leaveChartsOnLastViews(const QVector<ReportPage> &pages, QStringList problems)
{
    // Later blocks overwrite earlier ones: Trend blocks with views 0, 1 and 2 leave views.trend at
    // 2. A chart that is neither Trend nor Dot counts as pie, and a chart without a block keeps
    // its default.
    ChartViews views;
    for (const ReportPage &page : pages)
        for (const ChartBlock &block : page.blocks)
            (block.chart == ReportChart::Trend ? views.trend : block.chart == ReportChart::Dot ? views.dot : views.pie) =
                block.view;
    try {
        m_ctx.navigator().leaveChartsOn(views);
    } catch (const GlucalogError &e) {
        // Joined to the problems passed in, so a failure here does not keep those from being told.
        problems << e.message();
    }
    for (const QString &problem : problems) {
        if (m_toldProblems.contains(problem))
            continue;
        // Noted before the message opens, so that a rebuild during it would not tell the same
        // problem twice.
        m_toldProblems << problem;
        m_ctx.showMessage(problem);
    }
}

void TfrmReport::onReportPrint(QObject *sender)
{
    if (pageLayoutOf(m_ctx.mainDM->settings) == PageLayout::Grouped)
        PrintClick(sender);
    else
        btnPrint2Click(sender);
}

void TfrmReport::PrintClick(QObject *sender)
{
    print(PageLayout::Grouped, sender);
}

void TfrmReport::btnPrint2Click(QObject *sender)
{
    print(PageLayout::Single, sender);
}

// Builds its own job from the check boxes instead of using the preview's, which holds pictures for
// one page.
void TfrmReport::print(PageLayout layout, QObject *sender)
{
    const ReportJob job = programReportJob(m_ctx, reportChoices(), layout);
    // Nothing to print is said before a printer is looked for.
    checkReportHasPages(job);
    const std::unique_ptr<QPrinter> printer =
        reportPrinter(m_ctx.mainDM->settings.printerIndex, m_ctx.texts().text(TextLine::ReportTitle));
    // A 500-reading report has 22 pages: long enough to want a way out.
    QProgressDialog progress(this);
    progress.setLabelText(m_ctx.texts().text(TextLine::Print));
    progress.setRange(0, int(job.pages.size()));
    // For a modal dialog, setValue also processes events; that is how a click on Cancel gets
    // noticed between pages.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Returning false asks printReport to stop. A cancelled print leaves the chart screens alone
    // and shows no message.
    const bool printed = printReport(*printer, job, [&progress](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    if (!printed)
        return;
    leaveChartsOnLastViews(job.pages);
    if (sender != m_ctx.mainDM)
        m_ctx.showMessage(m_ctx.texts().text(TextLine::Printed));
}

// Built from the patient the session holds at the time of the call, so two calls can give
// different names once another patient is chosen.
QString TfrmReport::baseName() const
{
    const TMainDM &dm = *m_ctx.mainDM;
    const UserRecord &patient = dm.session.record();
    return reportBaseName(dm.settings.transferFolder, patient.id, patient.name, dm.dataTimeStamp, m_ctx.texts());
}

void TfrmReport::btn1Click()
{
    writePictures(PageLayout::Grouped);
}

void TfrmReport::btn2Click()
{
    writePictures(PageLayout::Single);
}

void TfrmReport::writePictures(PageLayout layout)
{
    const ReportJob job = programReportJob(m_ctx, reportChoices(), layout);
    // Nothing to write is said before the folder and the name are looked at.
    checkReportHasPages(job);
    // The list is replaced after the writing has returned; if that throws, the names of the
    // previous export remain.
    m_pictureFiles = writeReportPictures(job, baseName());
    leaveChartsOnLastViews(job.pages);
}

void TfrmReport::btnPdfClick()
{
    const ReportJob job = programReportJob(m_ctx, reportChoices(), pageLayoutOf(m_ctx.mainDM->settings));
    checkReportHasPages(job);
    // The same base name as the pictures, so both kinds of file stand side by side.
    const QString file = reportPdfName(baseName());
    writeReportPdf(job, file, m_ctx.texts().text(TextLine::ReportTitle));
    leaveChartsOnLastViews(job.pages);
    m_ctx.showMessage(m_ctx.texts().text(TextLine::PdfSaved) + QLatin1Char('\n') + QDir::toNativeSeparators(file));
}

TfrmReport::~TfrmReport()
{
    // A login may have just started the one-second wait; stopping it drops the upload along with
    // the form.
    tmrSend->stop();
}

void TfrmReport::NxGlyphButton1Click()
{
    actSendEmailExecute();
}

void TfrmReport::actSendEmailExecute()
{
    // The upload reads the pictures the export would rewrite.
    if (sending())
        return;
    TMainDM &dm = *m_ctx.mainDM;
    // Read before the export, because both the layout of the pictures and the way of sending
    // depend on it.
    dm.readSettings();
    if (dm.settings.pageLayout != 0)
        btn2Click();
    else
        btn1Click();

    const SettingManager &s = dm.settings;
    // 0 opens a mail link, 1 uploads by FTP and 2 just reports the files as saved. With another
    // value the pictures are written and nothing more happens.
    switch (s.transferKind) {
    case 0:
        // fromEncoded takes the link as already percent-encoded, so mailtoLink has to deliver it
        // that way; toLatin1 would turn characters beyond Latin-1 into question marks.
        QDesktopServices::openUrl(QUrl::fromEncoded(mailtoLink(s.mailTo, s.mailSubject, s.mailMessage).toLatin1()));
        break;
    case 1:
        NxGlyphButton2Click();
        break;
    case 2:
        m_ctx.showMessage(m_ctx.texts().text(TextLine::Saved) + QLatin1Char('.'));
        break;
    default:
        break;
    }
}

bool TfrmReport::sending() const
{
    return m_sender->sending();
}

// Checks the settings before asking for the password, so that an unusable target does not open the
// keyring. The result of the login arrives later through loggedIn or finished.
void TfrmReport::NxGlyphButton2Click()
{
    if (sending())
        return;
    std::optional<FtpTarget> target = ftpTarget(m_ctx.mainDM->settings);
    if (!target) {
        m_ctx.showMessage(m_ctx.texts().text(TextLine::FtpSettingInvalid));
        return;
    }
    // The login is the one use of the password: the keyring is asked only now.
    m_ctx.settings().needPassword();
    // Built a second time because the first target was made before the password was fetched.
    target = ftpTarget(m_ctx.mainDM->settings);
    // Stays disabled until endSend, which sendFinished calls for success and failure alike.
    NxGlyphButton1->setEnabled(false);
    pbSend->setValue(0);
    pbSend->setFormat(QString());
    pbSend->show();
    m_sender->login(*target);
}

void TfrmReport::tmrSendTimer()
{
    // The timer has already stopped when it fires by itself; after a direct call this prevents a
    // second upload.
    tmrSend->stop();
    // The files the export wrote, not names made again now: the login takes a
    // while, and another patient may have been chosen meanwhile.
    m_sender->upload(m_pictureFiles);
}

void TfrmReport::sendFinished(const SendResult &result)
{
    // Must come before the retry below, which disables the button and shows the bar again;
    // afterwards it would undo both during the new send.
    endSend();
    if (result.untrusted) {
        // Nothing was sent. Yes trusts what the server showed, and the send goes on.
        const TextTable &texts = m_ctx.texts();
        if (!m_ctx.askYesNo(result.failure + QStringLiteral("\n\n") + texts.text(TextLine::TrustServerQuestion)))
            return;
        // Stored before the new login, which would otherwise meet the same unknown fingerprint and
        // ask again.
        m_ctx.settings().storeHostFingerprint(result.untrusted->fingerprint);
        // Goes back to the login, not to the export: the pictures already written are the ones
        // uploaded.
        NxGlyphButton2Click();
        return;
    }
    // The notice is told before the failure, and an empty text is skipped; with both empty the
    // send ends without a message.
    for (const QString &message : {result.notice, result.failure}) {
        if (!message.isEmpty())
            m_ctx.showMessage(message);
    }
}

void TfrmReport::endSend()
{
    pbSend->hide();
    NxGlyphButton1->setEnabled(true);
}

// One wheel notch is usually 120: turned up at position 300 it gives 180, and at 50 it stops at 0,
// because the bar holds its value inside its range.
void TfrmReport::FormMouseWheel(int delta)
{
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() - delta);
}

// With the selector disabled the keys are left to their usual use. Otherwise a listed key counts
// as handled even on the first or last page, where the range keeps the value as it is.
bool TfrmReport::pageKey(int key)
{
    if (!sSpinEdit1->isEnabled())
        return false;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Left:
        sSpinEdit1->stepBy(1); // up is the previous page
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
    case Qt::Key_Right:
        sSpinEdit1->stepBy(-1);
        return true;
    default:
        return false;
    }
}

void TfrmReport::keyPressEvent(QKeyEvent *event)
{
    if (!pageKey(event->key()))
        ScreenForm::keyPressEvent(event);
}

// Scrolls the page also when the pointer is over an empty part of the form.
void TfrmReport::wheelEvent(QWheelEvent *event)
{
    FormMouseWheel(event->angleDelta().y());
}

// Returning true keeps the event from the watched widget, so page keys work while a check box, a
// button or the selector has the focus. The wheel is taken over for the page and its viewport
// alone; over the selector it still turns pages through stepBy.
bool TfrmReport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && pageKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    if (event->type() == QEvent::Wheel && (watched == pb1 || watched == ScrollBox1->viewport())) {
        FormMouseWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    }
    return ScreenForm::eventFilter(watched, event);
}

} // namespace glucalog
