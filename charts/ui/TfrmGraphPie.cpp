/*
 * Counts the session's readings by target range for a chosen set of days and shows the result as
 * pies, spoken descriptions and a notes memo. The day buttons, and each fresh showing of the
 * screen, lead to dayClick, which empties the pies, checks the button, sets the title, counts when
 * there are enough readings and loads the selection's notes. m_counts holds the last result and
 * UpdatePie copies it into the pie area, so the counters must be set before UpdatePie runs.
 * m_daySelection decides which notes file is loaded and saved.
 */
#include "charts/ui/TfrmGraphPie.h"

#include "charts/ui/NavIcons.h"

#include "charts/NotesFile.h"
#include "charts/Periods.h"
#include "charts/Thresholds.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/DateTime.h"
#include "store/TextTable.h"
#include "ui/AccessibleRoles.h"
#include "ui/ErrorBoundary.h"
#include "ui/KeyboardAccess.h"
#include "ui/PictureLibrary.h"
#include "views/ui/TfrmNewUser.h"

#include <QShowEvent>

namespace glucalog {

namespace {

// Buttons start out checkable and without keyboard focus; a plain push button has to switch
// checkable off again, as the save button does.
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

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

} // namespace

// Every widget must exist before captionTexts runs at the end, because it uses the day buttons,
// the note label, the save button and the pie area. Nothing is counted here; that waits until the
// screen is shown or a day button is clicked.
TfrmGraphPie::TfrmGraphPie(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("GRAPHPIE"))
{
    const TextTable &texts = ctx.texts();
    tntlTitle = createTitle();
    tntlTitle->setObjectName(QStringLiteral("tntl_Title"));
    tntlTitle->setGeometry(24, 92, 540, 30);
    tntlTitle->setText(texts.text(TextLine::TargetRange));

    // The row creates the buttons, and the members below are second names for the same pointers.
    // The row itself is kept because captionNavRow needs it whenever the texts are set.
    m_navRow = makeNavRow(this, ctx, QStringLiteral("NxGlyphButton2"), NavGlyph::Pie);
    btnDataSave = m_navRow.dataSave;
    NxGlyphButton2 = m_navRow.dataView;
    btnDevGraph = m_navRow.devGraph;
    btnPieGraph = m_navRow.pieGraph;
    btnAvgGraph = m_navRow.avgGraph;
    btnDataListView = m_navRow.dataListView;

    // Day selection, with the report's badges: office, house, both.
    struct Day
    {
        // A reference to the member pointer, so the loop below fills btnWork, btnNotWork and
        // btnAllDay themselves.
        QToolButton *&button;
        const char *name;
        int left;
        const char *picture;
        void (TfrmGraphPie::*click)();
    };
    const Day days[] = {
        {btnWork, "btnWork", 596, "BADGE6", &TfrmGraphPie::btnWorkClick},
        {btnNotWork, "btnNotWork", 672, "BADGE5", &TfrmGraphPie::btnNotWorkClick},
        {btnAllDay, "btnAllDay", 748, "BADGE7", &TfrmGraphPie::btnAllDayClick},
    };
    for (const Day &day : days) {
        day.button = makeButton(this, QString::fromLatin1(day.name), QRect(day.left, 90, 72, 54));
        day.button->setIcon(ctx.pictures().icon(QString::fromLatin1(day.picture)));
        day.button->setIconSize(QSize(64, 46));
        day.button->setAutoRaise(false);
        // The chosen selection must read at a glance.
        day.button->setStyleSheet(QStringLiteral(
            "QToolButton { background: white; border: 1px solid #b8c4d0; border-radius: 4px; }"
            "QToolButton:checked { background: #d6e8fa; border: 2px solid #2a6fb0; }"));
        // Copied by value into the handler, since the days array is local to the constructor and
        // gone by the time of a click.
        const auto click = day.click;
        connect(day.button, &QToolButton::clicked, this, guarded([this, click] { (this->*click)(); }));
    }
    // FormShow reads the checked button to decide what to compute, so one is checked from the
    // start, in step with the initial m_daySelection. setChecked does not emit clicked, so nothing
    // is computed yet.
    btnWork->setChecked(true);

    // The pies with their counts and dates, as the report prints them.
    pnlPieArea = new PieAreaView(this);
    pnlPieArea->setObjectName(QStringLiteral("pnlPieArea"));
    pnlPieArea->setGeometry(QRect(kPieAreaOrigin, kPieAreaSize));
    pnlPieArea->setFocusPolicy(Qt::StrongFocus);
    for (int w = 0; w < kMealWindowCount; ++w) {
        // No text of their own on the screen: the pie under each one shows it.
        QLabel *label = mealCounts[size_t(w)] = new QLabel(pnlPieArea);
        label->setGeometry(pieAreaMealRect(MealWindow(w)));
        // Mouse events pass through the label to the pie area beneath it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QFont captionFont = font();
    captionFont.setPixelSize(13);
    captionFont.setBold(true);

    // Notes of the day selection.
    lNote = makeLabel(this, QStringLiteral("lNote"), QString(), QRect(30, 642, 70, 24));
    lNote->setFont(captionFont);
    mm1 = new QPlainTextEdit(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    mm1->setGeometry(109, 636, 647, 46);
    mm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on from the memo instead of typing a tab character, so the keyboard can leave it.
    mm1->setTabChangesFocus(true);
    frameMemo(mm1);
    lNote->setBuddy(mm1);
    NxGlyphButton5 = makeButton(this, QStringLiteral("NxGlyphButton5"), QRect(766, 636, 54, 46));
    NxGlyphButton5->setCheckable(false);
    NxGlyphButton5->setAutoRaise(false);
    NxGlyphButton5->setIcon(navIcon(NavGlyph::Save));
    NxGlyphButton5->setIconSize(QSize(32, 32));
    connect(NxGlyphButton5, &QToolButton::clicked, this, guarded([this] { NxGlyphButton5Click(); }));
    captionTexts();
}

void TfrmGraphPie::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Computing then would also reload the notes and replace text still being typed.
    if (!event->spontaneous())
        FormShow();
}

// The checked button is the memory of the last selection, so coming back to the screen counts the
// same days again with the readings and settings of that moment.
void TfrmGraphPie::FormShow()
{
    btnPieGraph->setChecked(true);
    for (QToolButton *other : {btnDevGraph, btnAvgGraph, btnDataListView})
        other->setChecked(false);
    if (btnNotWork->isChecked())
        btnNotWorkClick();
    else if (btnAllDay->isChecked())
        btnAllDayClick();
    else
        btnWorkClick();
}

void TfrmGraphPie::btnWorkClick()
{
    dayClick(DaySelection::Working, btnWork);
}

void TfrmGraphPie::btnNotWorkClick()
{
    dayClick(DaySelection::NonWorking, btnNotWork);
}

void TfrmGraphPie::btnAllDayClick()
{
    dayClick(DaySelection::All, btnAllDay);
}

// The order matters. The button is checked before the pies are updated, because describePies reads
// the checked button, and m_daySelection is set before loadNotes, because notesPath depends on it.
// The memo is filled from the file again, so text not yet saved is replaced.
void TfrmGraphPie::dayClick(DaySelection days, QToolButton *button)
{
    actInitializePieChartExecute();
    actSelectDayExecute(button);
    const TextTable &texts = m_ctx.texts();
    switch (days) {
    case DaySelection::Working: tntlTitle->setText(texts.text(TextLine::WorkingDay)); break;
    case DaySelection::NonWorking: tntlTitle->setText(texts.text(TextLine::NonWorkingDay)); break;
    case DaySelection::All:
        // One "&" as the user reads it.
        tntlTitle->setText(texts.text(TextLine::WorkingDay) + QStringLiteral(" & ") + texts.text(TextLine::NonWorkingDay));
        break;
    }
    // The screen has no handler of its own for a changed text table.
    captionTexts();
    // The test looks at the size of the whole session, not at the readings that fall on the chosen
    // days, so a selection without matching readings still goes through countPie.
    if (enoughRowsToCompute(int(m_ctx.mainDM->session.readings().size()))) {
        switch (days) {
        case DaySelection::Working: actCulWorkingDays(); break;
        case DaySelection::NonWorking: actCutNotWorkingDays(); break;
        case DaySelection::All: actAllDays(); break;
        }
    } else {
        // Too few readings to count: nothing of the set before stays on the pie.
        m_counts = PieCounts{};
        UpdatePie();
    }
    m_daySelection = days;
    loadNotes();
}

// The comparison is by object name, so the sender need not be one of the three buttons. A null
// sender, or one with another name, leaves all three unchecked.
void TfrmGraphPie::actSelectDayExecute(const QObject *sender)
{
    for (QToolButton *button : {btnWork, btnNotWork, btnAllDay})
        button->setChecked(sender && button->objectName() == sender->objectName());
}

// Edits a copy of the area's data and hands it back in one setData call. Only the slices are
// emptied; the other fields of the copy go back as they were.
void TfrmGraphPie::actInitializePieChartExecute()
{
    PieAreaData area = pnlPieArea->data();
    area.chtTotalResult.slices = {};
    for (int w = 0; w < kMealWindowCount; ++w)
        area.meal(MealWindow(w)).slices = {};
    pnlPieArea->setData(area);
    // Taken before the reset, since assigning a fresh PieCounts clears the dates too.
    const DateTime first = m_counts.first;
    const DateTime last = m_counts.last;
    m_counts = PieCounts{};
    // The dates are labels' state, not counters: they stay until the next count.
    m_counts.first = first;
    m_counts.last = last;
}

void TfrmGraphPie::actCulWorkingDays()
{
    count(DaySelection::Working);
}

void TfrmGraphPie::actCutNotWorkingDays()
{
    count(DaySelection::NonWorking);
}

void TfrmGraphPie::actAllDays()
{
    count(DaySelection::All);
}

// Limits, unit, meal times and working days are read anew for each count, so a change to the
// patient or the settings takes effect at the next click or showing. A displayUnit other than 0
// stands for mmol/L.
void TfrmGraphPie::count(DaySelection days)
{
    const TMainDM &dm = *m_ctx.mainDM;
    const UserRecord &patient = dm.session.record();
    const ChartThresholds thresholds = chartThresholds(patient, dm.settings.displayUnit != 0);
    m_counts = countPie(dm.session.readings(), thresholds, mealMinutes(patient.workingTimes), patient.workingDays, days,
                        dt::now());
    UpdatePie();
}

// The contrast setting is read on each update and put on the large pie and on each meal pie.
// describePies has to come last, because it takes its texts from the data handed to the area just
// before.
void TfrmGraphPie::UpdatePie()
{
    PieAreaData area = pnlPieArea->data();
    setPieAreaCounts(area, m_counts);
    const bool highContrast = m_ctx.settings().record().highContrast;
    area.chtTotalResult.highContrast = highContrast;
    for (int w = 0; w < kMealWindowCount; ++w)
        area.meal(MealWindow(w)).highContrast = highContrast;
    pnlPieArea->setData(area);
    describePies();
}

void TfrmGraphPie::describePies()
{
    // What the pies show, for a screen reader: the day selection, the window and the counts.
    const TextTable &t = m_ctx.texts();
    const PieAreaData &area = pnlPieArea->data();
    const QToolButton *days = btnWork->isChecked() ? btnWork : btnNotWork->isChecked() ? btnNotWork : btnAllDay;
    // Not the bare title: that is the name of the row's button to this screen.
    pnlPieArea->setAccessibleName(t.text(TextLine::TargetRange) + QStringLiteral(": ") + days->accessibleName());
    const QStringList parts = {
        days->accessibleName(),
        area.lPeriodCaption + QStringLiteral(": ") + area.lFirstPeriod + QStringLiteral(" - ") + area.lLastPeriod,
        area.lTotal,
        t.text(TextLine::AboveTargetRange) + QStringLiteral(": ") + area.lAboveTarget,
        t.text(TextLine::WithinTarget) + QStringLiteral(": ") + area.lWithinTarget,
        t.text(TextLine::BelowTargetRange) + QStringLiteral(": ") + area.lBelowTarget,
        t.text(TextLine::Hypo) + QStringLiteral(": ") + area.lHypoglycemic,
    };
    setSpokenDescription(pnlPieArea, parts.join(QStringLiteral("; ")));

    for (int w = 0; w < kMealWindowCount; ++w) {
        const PieChartData &pie = area.meal(MealWindow(w));
        QStringList counts;
        if (pie.total() > 0) {
            counts << pieTotalLabelText(pie.total());
            for (int c = 0; c < kRangeCategoryCount; ++c)
                counts << area.categoryCaptions[size_t(c)] + QLatin1Char(' ')
                              + pieLegendText(pie.slices[size_t(c)], pie.total());
        } else {
            // A window without readings speaks its empty text instead of a list of zeros.
            counts << pie.emptyText;
        }
        // The pies are painted inside one widget and cannot carry a name each, so the label lying
        // over a pie carries it.
        mealCounts[size_t(w)]->setAccessibleName(pie.caption + QStringLiteral(": ") + counts.join(QStringLiteral("; ")));
    }
}

void TfrmGraphPie::captionTexts()
{
    const TextTable &texts = m_ctx.texts();
    // Alt+1 to Alt+3 follow the order of the buttons on the screen from left to right.
    captionPictureButton(btnWork, texts.text(TextLine::WorkingDay), QKeySequence(Qt::ALT | Qt::Key_1));
    captionPictureButton(btnNotWork, texts.text(TextLine::NonWorkingDay), QKeySequence(Qt::ALT | Qt::Key_2));
    captionPictureButton(btnAllDay, texts.text(TextLine::WorkingDay) + QStringLiteral(" & ") + texts.text(TextLine::NonWorkingDay),
                         QKeySequence(Qt::ALT | Qt::Key_3));
    lNote->setText(texts.text(TextLine::Note));
    captionPictureButton(NxGlyphButton5, texts.text(TextLine::Save), navKey(NavGlyph::Save));
    captionNavRow(m_navRow, texts);
    PieAreaData area = pnlPieArea->data();
    setPieAreaTexts(area, texts.lines());
    pnlPieArea->setData(area);
}

// The number of the day selection is handed to notesFilePath, so the order of the DaySelection
// values decides which notes are found.
QString TfrmGraphPie::notesPath() const
{
    return notesFilePath(m_ctx.mainDM->currentFileName, NotesScreen::Pie, int(m_daySelection));
}

// The memo is cleared first, so notes of the selection before cannot stay behind when there is no
// path to read from.
void TfrmGraphPie::loadNotes()
{
    mm1->clear();
    const QString path = notesPath();
    // Without a reading file there is nothing to name the notes after.
    mm1->setEnabled(!path.isEmpty());
    NxGlyphButton5->setEnabled(!path.isEmpty());
    if (!path.isEmpty())
        mm1->setPlainText(readNotesFile(path));
}

// Saves the memo under the selection set by the last dayClick, which is also the one loadNotes
// read for. Without a reading file nothing is written.
void TfrmGraphPie::NxGlyphButton5Click()
{
    const QString path = notesPath();
    if (!path.isEmpty())
        writeNotesFile(path, mm1->toPlainText());
}

} // namespace glucalog
