/*
 * Turns the choices made on a glucose chart screen into a calculated chart with its spoken
 * description and notes. The two date pickers hold the window, and the interval list and the
 * report write their dates into them. Handlers that change scale or window end in switchScale,
 * which reads the pickers, so the wanted dates must be in place before it is called. It then
 * empties the chart, lets the derived screen calculate, replaces the time axis and reloads the
 * memo. Painting comes later through the chart frame's callbacks, from the state left behind.
 * FormShow runs this path twice, once for the pressed scale and once for the selected interval.
 */
#include "charts/ui/ChartScreen.h"

#include "charts/ui/NavIcons.h"

#include "charts/GlucoseStats.h"
#include "charts/TrendStats.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/DateTime.h"
#include "store/GlucoseUnit.h"
#include "ui/AccessibleRoles.h"
#include "ui/ErrorBoundary.h"
#include "ui/KeyboardAccess.h"
#include "ui/PictureLibrary.h"
#include "views/LogbookRows.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

// Gives the common defaults, a checkable flat button outside the Tab order. Callers undo what does
// not suit them: the scale buttons take focus, and the save button is not checkable.
QToolButton *makeButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// Goes through calendar parts down to the millisecond, as does fromQDateTime, so neither direction
// depends on how DateTime counts days.
QDateTime toQDateTime(DateTime value)
{
    const DateTimeParts p = dt::decode(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

// A date-time that dt::encode rejects becomes 0.0, so callers get a number in every case and no
// error to handle.
DateTime fromQDateTime(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return dt::encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()).value_or(0.0);
}

} // namespace

// No virtual of the derived screen may be called from here, because that part of the object does
// not exist yet. The lambdas below only store such calls for later, and the initial widget states
// are set in ways that do not trigger them.
ChartScreen::ChartScreen(AppContext &ctx, const QString &pictureName, NotesScreen notes, int titleLine,
                         const QString &saveButtonName)
    : ScreenForm(ctx, pictureName), m_notesScreen(notes), m_titleLine(titleLine)
{
    tntlTitle = createTitle();
    tntlTitle->setObjectName(QStringLiteral("tntl_Title"));

    m_navRow = makeNavRow(this, ctx, QStringLiteral("NxGlyphButton6"),
                          notes == NotesScreen::Trend ? NavGlyph::Trend : NavGlyph::Dots);
    btnDataSave = m_navRow.dataSave;
    NxGlyphButton6 = m_navRow.dataView;
    btnDevGraph = m_navRow.devGraph;
    btnPieGraph = m_navRow.pieGraph;
    btnAvgGraph = m_navRow.avgGraph;
    btnDataListView = m_navRow.dataListView;

    // Time scales, with the report's clock and calendar badges.
    struct Scale
    {
        // References to the member pointers, so the loop below stores each new widget in the
        // member itself. Until then btn24Hour, lWeek and the others hold no usable value.
        QToolButton *&button;
        QLabel *&label;
        const char *name;
        int left;
        const char *badge;
        void (ChartScreen::*click)();
    };
    const Scale scales[] = {
        {btn24Hour, l24Hour, "btn24Hour", 560, "BADGE1", &ChartScreen::btn24HourClick},
        {btnWeek, lWeek, "btnWeek", 650, "BADGE2", &ChartScreen::btnWeekClick},
        {btnPeriod, lPeriod, "btnPeriod", 740, "BADGE3", &ChartScreen::btnPeriodClick},
    };
    for (const Scale &scale : scales) {
        scale.button = makeButton(this, QString::fromLatin1(scale.name), QRect(scale.left, 114, 28, 28));
        // Replaces makeButton's NoFocus, so that the scales can be reached with the Tab key.
        scale.button->setFocusPolicy(Qt::StrongFocus);
        scale.button->setAutoRaise(false);
        scale.button->setIcon(ctx.pictures().icon(QString::fromLatin1(scale.badge)));
        scale.button->setIconSize(QSize(24, 18));
        // The chosen scale must read at a glance.
        scale.button->setStyleSheet(QStringLiteral(
            "QToolButton { background: white; border: 1px solid #b8c4d0; border-radius: 4px; }"
            "QToolButton:checked { background: #d6e8fa; border: 2px solid #2a6fb0; }"));
        // Drops the "btn" prefix and puts "l" in front: "btnWeek" gives "Week" and then "lWeek".
        scale.label = makeLabel(this, QStringLiteral("l") + QString::fromLatin1(scale.name).mid(3),
                                QRect(scale.left + 32, 114, 56, 28));
        scale.label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal. eventFilter watches for the mouse release and calls the
        // same handler as the button.
        scale.label->installEventFilter(this);
        // Copied out because the lambda outlives the local table, so it must not hold a reference
        // to the loop's entry.
        const auto click = scale.click;
        connect(scale.button, &QToolButton::clicked, this, guarded([this, click] { (this->*click)(); }));
    }
    // Matches the initial value of m_timeScale. setChecked emits toggled but not clicked, so
    // nothing is calculated yet.
    btn24Hour->setChecked(true);

    gbtnSelectInterval = new QRadioButton(this);
    gbtnSelectInterval->setObjectName(QStringLiteral("gbtnSelectInterval"));
    gbtnSelectInterval->setGeometry(30, 128, 16, 16);
    // The two radio buttons share a parent and would otherwise exclude each other by themselves,
    // and Qt then refuses to uncheck the checked one. With this off, gbtnSelectIntervalClick sets
    // both states, which also restores a checked button that a second click has just turned off.
    gbtnSelectInterval->setAutoExclusive(false);
    gbtnSelectRange = new QRadioButton(this);
    gbtnSelectRange->setObjectName(QStringLiteral("gbtnSelectRange"));
    gbtnSelectRange->setGeometry(30, 158, 16, 16);
    gbtnSelectRange->setAutoExclusive(false);
    gbtnSelectRange->setChecked(true);
    for (QRadioButton *button : {gbtnSelectInterval, gbtnSelectRange})
        connect(button, &QRadioButton::clicked, this, guarded([this, button] { gbtnSelectIntervalClick(button); }));
    tntl_DateInterval = makeLabel(this, QStringLiteral("tntl_DateInterval"), QRect(31, 124, 200, 21));
    tntl_PeriodRange = makeLabel(this, QStringLiteral("tntl_PeriodRange"), QRect(31, 154, 200, 21));
    for (QLabel *label : {tntl_DateInterval, tntl_PeriodRange}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    // The labels were created later and overlap the buttons, so they would lie on top and take
    // their clicks. The leading spaces in the label texts leave room for the buttons.
    gbtnSelectInterval->raise();
    gbtnSelectRange->raise();

    cbDataInterval = new QComboBox(this);
    cbDataInterval->setObjectName(QStringLiteral("cbDataInterval"));
    cbDataInterval->setGeometry(373, 124, 210, 24);
    cbDataInterval->installEventFilter(this);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so setting the
    // index in code does not recalculate.
    connect(cbDataInterval, &QComboBox::activated, this, guarded([this] { cbDataIntervalChange(); }));

    dtpFirstDate = new QDateTimeEdit(this);
    dtpFirstDate->setObjectName(QStringLiteral("dtpFirstDate"));
    dtpLastDate = new QDateTimeEdit(this);
    dtpLastDate->setObjectName(QStringLiteral("dtpLastDate"));
    const QDateTime now = toQDateTime(dt::now());
    for (QDateTimeEdit *picker : {dtpFirstDate, dtpLastDate}) {
        picker->setCalendarPopup(true);
        // Must come before the connections below. A change signal here would reach
        // pickerChangeApplies and switchScale while the derived screen is still unbuilt.
        picker->setDateTime(now);
        picker->installEventFilter(this);
    }
    connect(dtpFirstDate, &QDateTimeEdit::dateTimeChanged, this, guarded([this] { dtpFirstDateChange(); }));
    connect(dtpLastDate, &QDateTimeEdit::dateTimeChanged, this, guarded([this] { dtpLastDateChange(); }));
    lBetween = makeLabel(this, QStringLiteral("lBetween"), QRect());
    lBetween->setText(QStringLiteral("~"));
    lBetween->setAlignment(Qt::AlignCenter);

    cht1 = new ChartFrame(this);
    cht1->setObjectName(QStringLiteral("cht1"));
    cht1->setGeometry(2, 186, 830, 420);
    // A Tab stop, so that a screen reader reads its summary and hears it change.
    cht1->setFocusPolicy(Qt::StrongFocus);
    // Starting axes only. recomputeThresholds later replaces the title and labels of this one to
    // suit the display unit, and switchScale replaces the whole bottom axis once a window is
    // known.
    cht1->leftAxis = glucoseAxis(false);
    cht1->bottomAxis = timeAxis(TimeScale::Hour24, {}, {});
    cht1->draw = [this](QPainter &p, QSize size) { drawChart(p, size); };
    cht1->onZoom = [this] { cht1Zoom(); };
    cht1->onUndoZoom = [this] { cht1UndoZoom(); };
    cht1->onDoubleClick = [this] { cht1DblClick(); };

    lNote = makeLabel(this, QStringLiteral("lNote"), QRect(30, 618, 70, 24));
    mm1 = new QPlainTextEdit(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    mm1->setGeometry(109, 612, 651, 58);
    mm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lets Tab leave the memo instead of typing a tab character, so keyboard users are not held in
    // it.
    mm1->setTabChangesFocus(true);
    frameMemo(mm1);
    lNote->setBuddy(mm1);
    saveButton = makeButton(this, saveButtonName, QRect(770, 612, 54, 58));
    saveButton->setCheckable(false);
    saveButton->setAutoRaise(false);
    saveButton->setIcon(navIcon(NavGlyph::Save));
    saveButton->setIconSize(QSize(32, 32));
    connect(saveButton, &QToolButton::clicked, this, guarded([this] { saveNotes(); }));

    m_imgBreakfast = ctx.pictures().load(QStringLiteral("MEAL63"));
    m_imgLunch = ctx.pictures().load(QStringLiteral("MEAL43"));
    m_imgDinner = m_imgLunch;
    m_imgYear = ctx.pictures().load(QStringLiteral("YEAR33"));

    // Needs every widget above, since it sets captions and positions on nearly all of them. It
    // runs again on each change of the text table.
    InitStrResource();
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { InitStrResource(); }));
    updateNotesControls();
}

TimeChartValues ChartScreen::chartValues() const
{
    // Dereferences mainDM without a test, so it must be set before the chart is first prepared or
    // drawn.
    const TMainDM &dm = *m_ctx.mainDM;
    TimeChartValues v = timeChartValues(patient(), dm.settings, m_ctx.texts().lines(), dm.currentDateFormat);
    ChartBackdrop &b = v.backdrop;
    b.thresholds = m_thresholds;
    b.hypoLine = hypoLineShown();
    b.targetLines = targetLinesShown();
    b.breakfast = m_imgBreakfast;
    b.lunch = m_imgLunch;
    b.dinner = m_imgDinner;
    b.year = m_imgYear;
    return v;
}

ChartBackdrop ChartScreen::backdrop() const
{
    // Reads the pressed button and not m_timeScale, which lags behind during a switch: while
    // calculate runs, the button already shows the new scale and m_timeScale still holds the old
    // one.
    const TimeScale scale = btn24Hour->isChecked() ? TimeScale::Hour24
                            : btnWeek->isChecked() ? TimeScale::Week
                                                   : TimeScale::Period;
    return timeChartBackdrop(scale, chartValues());
}

void ChartScreen::InitStrResource()
{
    const TextTable &texts = m_ctx.texts();
    tntlTitle->setText(texts.text(m_titleLine));
    tntl_DateInterval->setText(QStringLiteral("      ") + texts.text(TextLine::DataInterval));
    tntl_PeriodRange->setText(QStringLiteral("      ") + texts.text(TextLine::PeriodRange));
    // The labels must take their new widths before their right edges are read below.
    tntl_DateInterval->adjustSize();
    tntl_PeriodRange->adjustSize();
    // QRect::right() is the last pixel inside, so 1 is added to get the first one outside. A label
    // at x 31 that is 120 wide has right() 150, giving 151 here. The list and the first picker
    // then start at 181, the second picker at 313, and the "~" fills the 20 pixels from 293
    // between them.
    const int right = std::max(tntl_DateInterval->geometry().right(), tntl_PeriodRange->geometry().right()) + 1;
    cbDataInterval->move(right + 30, cbDataInterval->y());
    dtpFirstDate->setGeometry(right + 30, 154, 112, 24);
    dtpLastDate->setGeometry(dtpFirstDate->x() + 132, 154, 112, 24);
    lBetween->setGeometry(dtpFirstDate->geometry().right() + 1, 154, dtpLastDate->x() - dtpFirstDate->geometry().right() - 1, 24);

    l24Hour->setText(timeScaleCaption(texts.lines(), TimeScale::Hour24));
    lWeek->setText(timeScaleCaption(texts.lines(), TimeScale::Week));
    lPeriod->setText(timeScaleCaption(texts.lines(), TimeScale::Period));
    captionPictureButton(btn24Hour, l24Hour->text(), QKeySequence(Qt::ALT | Qt::Key_1));
    captionPictureButton(btnWeek, lWeek->text(), QKeySequence(Qt::ALT | Qt::Key_2));
    captionPictureButton(btnPeriod, lPeriod->text(), QKeySequence(Qt::ALT | Qt::Key_3));
    // Follows the captions, because the row is laid out from the width of the texts just set.
    layoutScaleRow();
    lNote->setText(texts.text(TextLine::Note));
    captionPictureButton(saveButton, texts.text(TextLine::Save), navKey(NavGlyph::Save));
    captionNavRow(m_navRow, texts);
    gbtnSelectInterval->setAccessibleName(texts.text(TextLine::DataInterval));
    gbtnSelectRange->setAccessibleName(texts.text(TextLine::PeriodRange));
    cbDataInterval->setAccessibleName(texts.text(TextLine::DateIntervalList));
    dtpFirstDate->setAccessibleName(texts.text(TextLine::From));
    dtpLastDate->setAccessibleName(texts.text(TextLine::To));
    // Follows captionPictureButton, because the chart's name includes the accessible name of the
    // scale button.
    nameChart();

    // Refilling moves the current index several times, and none of that may look like a choice.
    // The list returns to the default interval while the pickers keep their dates, so the two can
    // differ until an interval is next applied.
    const QSignalBlocker block(cbDataInterval);
    cbDataInterval->clear();
    for (int line : kDataIntervalTextLines)
        cbDataInterval->addItem(texts.text(line).trimmed());
    cbDataInterval->setCurrentIndex(int(kDefaultDataInterval));
    cht1->update();
}

void ChartScreen::layoutScaleRow()
{
    // From the panel's right edge leftwards, each label as wide as its text, so
    // a longer translation is never cut or run into the next button.
    constexpr int kRight = 812;
    constexpr int kTop = 114;
    constexpr int kButton = 28;
    // Holds the right limit for the next label. A label 60 wide starts at 752, its button at 752 -
    // 4 - 28 = 720, and the next label must end at 706.
    int right = kRight;
    for (const auto &[button, label] : {std::pair{btnPeriod, lPeriod}, std::pair{btnWeek, lWeek},
                                        std::pair{btn24Hour, l24Hour}}) {
        const int width = label->sizeHint().width();
        label->setGeometry(right - width, kTop, width, kButton);
        button->move(label->x() - 4 - kButton, kTop);
        right = button->x() - 14;
    }
}

const UserRecord &ChartScreen::patient() const
{
    return m_ctx.mainDM->session.record();
}

void ChartScreen::recomputeThresholds()
{
    // Every preparation of the chart passes here, shown or not (the report leaves
    // charts on views never shown): the axis title follows the unit with the limits.
    const bool mmol = m_ctx.mainDM->settings.displayUnit != 0;
    m_thresholds = chartThresholds(patient(), mmol);
    // The range stays: it may be zoomed.
    const ChartAxis axis = glucoseAxis(mmol);
    // describeChart speaks this title as the unit after the mean, so it must change together with
    // displayUnit.
    cht1->leftAxis.title = axis.title;
    cht1->leftAxis.label = axis.label;
}

ChartWindow ChartScreen::window() const
{
    return ChartWindow{firstDate(), lastDate()};
}

DateTime ChartScreen::firstDate() const
{
    return fromQDateTime(dtpFirstDate->dateTime());
}

DateTime ChartScreen::lastDate() const
{
    return fromQDateTime(dtpLastDate->dateTime());
}

// Changes the picker silently, as does setLastDate. Callers set both dates and then call
// switchScale once; with signals on, each date would start its own calculation with a half-changed
// window.
void ChartScreen::setFirstDate(DateTime value)
{
    const QSignalBlocker block(dtpFirstDate);
    dtpFirstDate->setDateTime(toQDateTime(value));
}

void ChartScreen::setLastDate(DateTime value)
{
    const QSignalBlocker block(dtpLastDate);
    dtpLastDate->setDateTime(toQDateTime(value));
}

void ChartScreen::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reset the zoom and reapply the interval.
    if (!event->spontaneous())
        FormShow();
}

void ChartScreen::FormShow()
{
    for (QToolButton *nav : {btnDevGraph, btnPieGraph, btnAvgGraph, btnDataListView})
        nav->setChecked(nav == ownNavButton());
    // Ranges remembered from an earlier showing are dropped, so the next zoom derives them from
    // the axes of that moment.
    m_zoomMark = false;
    recomputeThresholds();
    initializeChart();
    const QString pattern = m_ctx.mainDM->currentDateFormat;
    dtpFirstDate->setDisplayFormat(pattern);
    dtpLastDate->setDisplayFormat(pattern);
    // Brings m_timeScale in line with the pressed button. cbDataIntervalChange below relies on
    // that, since it switches to m_timeScale.
    if (btn24Hour->isChecked())
        btn24HourClick();
    else if (btnWeek->isChecked())
        btnWeekClick();
    else
        btnPeriodClick();
    // Reapplies the selected interval to the pickers on each showing. An index that
    // showDataInterval set without applying takes effect here.
    cbDataIntervalChange();
}

void ChartScreen::btn24HourClick()
{
    switchScale(TimeScale::Hour24);
}

void ChartScreen::btnWeekClick()
{
    switchScale(TimeScale::Week);
}

void ChartScreen::btnPeriodClick()
{
    switchScale(TimeScale::Period);
}

// Compares object names, not pointers, so a button of the same name from elsewhere selects its
// counterpart here. A sender with another name leaves all three unchecked. Setting the state
// explicitly also presses a button again that a click on the current scale has toggled off.
void ChartScreen::actSelectTimeScale(QToolButton *sender)
{
    for (QToolButton *button : {btn24Hour, btnWeek, btnPeriod})
        button->setChecked(button->objectName() == sender->objectName());
}

void ChartScreen::switchScale(TimeScale scale)
{
    // A new scale starts unzoomed: the remembered ranges belong to the old one.
    if (cht1->isZoomed())
        cht1->undoZoom();
    // Comes before the calculation, which may be skipped below; the chart then stays as this call
    // left it and shows no results of the previous window.
    initializeChart();
    actSelectTimeScale(scale == TimeScale::Hour24 ? btn24Hour : scale == TimeScale::Week ? btnWeek : btnPeriod);
    // A history's period is the one picked here: the logbook, the pie and the report follow it.
    m_ctx.mainDM->session.setHistoryWindow(window());
    if (enoughRowsToCompute(m_ctx.mainDM->session.logbook().rowCount()))
        calculate(scale);
    // Replaces the whole axis, including its range. The glucose axis is not touched here, so its
    // range carries over.
    cht1->bottomAxis = timeAxis(scale, window(), m_ctx.mainDM->currentDateFormat);
    cht1->update();
    // Must be set before the next two calls: the description takes the scale's name from it, and
    // the notes path depends on it.
    m_timeScale = scale;
    describeChart();
    loadNotes();
}

QToolButton *ChartScreen::scaleButton() const
{
    return m_timeScale == TimeScale::Hour24 ? btn24Hour : m_timeScale == TimeScale::Week ? btnWeek : btnPeriod;
}

void ChartScreen::nameChart()
{
    // The heading and the scale: the title alone is the name of the row's button to this chart.
    cht1->setAccessibleName(headerText() + QStringLiteral(": ") + scaleButton()->accessibleName());
}

void ChartScreen::describeChart()
{
    // What the picture shows, for a screen reader: view, window, readings, mean.
    const TextTable &t = m_ctx.texts();
    nameChart();
    const QString pattern = m_ctx.mainDM->currentDateFormat;
    QStringList parts = {scaleButton()->accessibleName(),
                         t.text(TextLine::PeriodOfStatistics) + QStringLiteral(": ") + dt::format(firstDate(), pattern)
                             + QStringLiteral(" - ") + dt::format(lastDate(), pattern)};
    // Without a result the description says 0 readings and leaves the mean out.
    const std::optional<GlucoseStats> stats = glucoseStats(m_ctx.mainDM->session.chartReadings(), window(), m_thresholds);
    parts << t.text(TextLine::Readings) + QStringLiteral(": ") + QString::number(stats ? stats->n : 0);
    if (stats) {
        const bool mmol = m_ctx.mainDM->settings.displayUnit != 0;
        // The mean is held in mg/dL. It is spoken with one decimal after conversion to mmol/L, or
        // else as a whole number, so 143.6 becomes 144.
        const QString mean = mmol ? QString::number(stats->mean * kMmolPerMgdl, 'f', 1)
                                  : QString::number(std::lround(stats->mean));
        parts << t.text(TextLine::Mean) + QStringLiteral(": ") + mean + QLatin1Char(' ') + cht1->leftAxis.title;
    }
    setSpokenDescription(cht1, parts.join(QStringLiteral("; ")));
}

// Works out both dates from the old pair, stores them silently and recalculates once.
void ChartScreen::cbDataIntervalChange()
{
    const PickerDates dates = applyDataInterval(cbDataInterval->currentIndex(), {firstDate(), lastDate()},
                                                dt::now(), m_ctx.mainDM->session.readingSpan());
    setLastDate(dates.last);
    setFirstDate(dates.first);
    switchScale(m_timeScale);
    // Sent whenever the interval is applied, also from FormShow. The receiving list can follow
    // through showDataInterval, which does not emit it again, so two charts do not keep answering
    // each other.
    emit dataIntervalChosen(cbDataInterval->currentIndex());
}

void ChartScreen::showReportView(TimeScale scale)
{
    // Both new dates are computed from the old ones before either picker changes. The interval
    // list keeps its selection.
    const PickerDates span = readingSetSpan({firstDate(), lastDate()}, m_ctx.mainDM->session.reportSpan());
    setFirstDate(span.first);
    setLastDate(span.last);
    switchScale(scale);
}

void ChartScreen::showDataInterval(int index)
{
    const QSignalBlocker block(cbDataInterval);
    cbDataInterval->setCurrentIndex(index);
}

void ChartScreen::cbDataIntervalEnter()
{
    gbtnSelectIntervalClick(gbtnSelectInterval);
}

// Serves both pickers, as eventFilter calls it for the "to" date as well.
void ChartScreen::dtpFirstDateEnter()
{
    gbtnSelectIntervalClick(gbtnSelectRange);
}

void ChartScreen::dtpFirstDateChange()
{
    // Reached by edits in the picker itself, since setFirstDate blocks the signal. The derived
    // screen decides whether such an edit recalculates at once.
    if (pickerChangeApplies())
        switchScale(m_timeScale);
}

void ChartScreen::dtpLastDateChange()
{
    if (pickerChangeApplies())
        switchScale(m_timeScale);
}

void ChartScreen::gbtnSelectIntervalClick(QRadioButton *sender)
{
    // Focusing the control below runs its enter handler, which lands here again.
    if (m_entering)
        return;
    m_entering = true;
    gbtnSelectInterval->setChecked(sender == gbtnSelectInterval);
    gbtnSelectRange->setChecked(sender != gbtnSelectInterval);
    if (sender == gbtnSelectInterval) {
        // OtherFocusReason is not among the reasons eventFilter takes as the user's, so moving the
        // focus in code does not count as entering the control.
        cbDataInterval->setFocus(Qt::OtherFocusReason);
        cbDataIntervalChange();
    } else {
        // Entering the "to" date keeps the focus there.
        if (!dtpLastDate->hasFocus())
            dtpFirstDate->setFocus(Qt::OtherFocusReason);
        // Goes through the picker handler, so pickerChangeApplies can hold back this
        // recalculation. The interval branch recalculates unconditionally.
        dtpLastDateChange();
    }
    m_entering = false;
}

void ChartScreen::tntl_DateIntervalClick()
{
    gbtnSelectInterval->setChecked(true);
    gbtnSelectRange->setChecked(false);
    cbDataIntervalEnter();
}

void ChartScreen::tntl_PeriodRangeClick()
{
    gbtnSelectInterval->setChecked(false);
    gbtnSelectRange->setChecked(true);
    dtpFirstDateEnter();
}

bool ChartScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only the user entering a control changes the window mode.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus also arrives when the window is activated again or a popup closes. Counting those
        // would switch between interval and range without the user having chosen it.
        const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
                            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        if (byUser && watched == cbDataInterval)
            cbDataIntervalEnter();
        else if (byUser && (watched == dtpFirstDate || watched == dtpLastDate))
            dtpFirstDateEnter();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == tntl_DateInterval)
            tntl_DateIntervalClick();
        else if (watched == tntl_PeriodRange)
            tntl_PeriodRangeClick();
        // A scale's caption is part of its button.
        else if (watched == l24Hour)
            btn24HourClick();
        else if (watched == lWeek)
            btnWeekClick();
        else if (watched == lPeriod)
            btnPeriodClick();
    }
    // Events are watched but not consumed here, so the widgets still receive their focus and mouse
    // handling.
    return ScreenForm::eventFilter(watched, event);
}

void ChartScreen::cht1DblClick()
{
    m_ctx.mainDM->actDataListView();
}

void ChartScreen::cht1Zoom()
{
    ChartAxis &bottom = cht1->bottomAxis;
    ChartAxis &left = cht1->leftAxis;
    // The first zoom derives the ranges from the current axes and keeps them. Further calls assign
    // the same ranges again, so repeated zooming does not narrow the view step by step.
    if (!m_zoomMark) {
        m_zoomRanges = zoomLimits(m_timeScale, {bottom.minimum, bottom.maximum, left.minimum, left.maximum});
        m_zoomMark = true;
    }
    bottom.minimum = m_zoomRanges.bottomMinimum;
    bottom.maximum = m_zoomRanges.bottomMaximum;
    left.minimum = m_zoomRanges.leftMinimum;
    left.maximum = m_zoomRanges.leftMaximum;
}

void ChartScreen::cht1UndoZoom()
{
    // Leaves the axes alone and only forgets the stored ranges, so the next cht1Zoom computes them
    // afresh.
    m_zoomMark = false;
}

QString ChartScreen::notesFileName() const
{
    return notesFilePath(m_ctx.mainDM->currentFileName, m_notesScreen, int(m_timeScale));
}

void ChartScreen::updateNotesControls()
{
    // The constructor calls this too, so a mainDM that is not set yet counts as having no current
    // file. The memo and its button stay disabled until there is a file name to store notes under.
    const bool named = m_ctx.mainDM && !m_ctx.mainDM->currentFileName.isEmpty();
    mm1->setEnabled(named);
    saveButton->setEnabled(named);
}

void ChartScreen::loadNotes()
{
    // Cleared before the path is known, so that without a current file the memo does not go on
    // showing the notes of another file or scale.
    mm1->clear();
    updateNotesControls();
    const QString path = notesFileName();
    if (!path.isEmpty())
        mm1->setPlainText(readNotesFile(path));
}

void ChartScreen::saveNotes()
{
    // The path follows m_timeScale, so each scale has its own notes. An empty path means there is
    // no current file, and nothing is written.
    const QString path = notesFileName();
    if (!path.isEmpty())
        writeNotesFile(path, mm1->toPlainText());
}

} // namespace glucalog
