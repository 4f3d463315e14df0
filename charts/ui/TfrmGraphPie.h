#pragma once

#include "charts/PieCounts.h"
#include "charts/ui/NavIcons.h"
#include "charts/ui/PieAreaView.h"
#include "context/ScreenHost.h"
#include "ui/ScreenForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace glucalog {

// The target-range pie: the whole reading set counted by range category, one
// large pie of all readings and seven small ones by meal window, for working
// days, non-working days or all days.
class TfrmGraphPie : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::GraphPie;
    QWidget *firstControl() const override { return btnWork; }

    explicit TfrmGraphPie(AppContext &ctx);

    // Compute for that day selection; the shell and the report call them directly.
    void btnWorkClick();
    void btnNotWorkClick();
    void btnAllDayClick();

    // Checks the day button named like the sender, unchecks the other two.
    void actSelectDayExecute(const QObject *sender);
    // Empties all eight pies and zeroes the counters.
    void actInitializePieChartExecute();
    void actCulWorkingDays();
    void actCutNotWorkingDays();
    void actAllDays();
    // Pies and labels from the counters.
    void UpdatePie();
    // Checks btnPieGraph and computes for the checked day selection.
    void FormShow();
    // Writes the memo to the notes file of the day selection.
    void NxGlyphButton5Click();
    // The notes file of the day selection; empty without a current reading file.
    QString notesPath() const;

    DaySelection daySelection() const { return m_daySelection; }
    const PieCounts &counts() const { return m_counts; }
    // The pies and their labels as the area shows them.
    const PieAreaData &area() const { return pnlPieArea->data(); }

    QLabel *tntlTitle;
    QToolButton *btnDataSave;
    QToolButton *btnDevGraph;
    QToolButton *btnPieGraph;
    QToolButton *btnAvgGraph;
    QToolButton *btnDataListView;
    QToolButton *NxGlyphButton2;
    QToolButton *btnWork;
    QToolButton *btnNotWork;
    QToolButton *btnAllDay;

    // The pies and their labels, painted like the report's pie picture.
    PieAreaView *pnlPieArea;
    // Each meal window's counts as text, over its pie, for a screen reader.
    std::array<QLabel *, kMealWindowCount> mealCounts{};

    QLabel *lNote;
    QPlainTextEdit *mm1;
    QToolButton *NxGlyphButton5;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void describePies();
    void dayClick(DaySelection days, QToolButton *button);
    void count(DaySelection days);
    // Every text of the screen from the text table.
    void captionTexts();
    void loadNotes();

    NavRow m_navRow;
    DaySelection m_daySelection = DaySelection::Working;
    PieCounts m_counts;
};

} // namespace glucalog
