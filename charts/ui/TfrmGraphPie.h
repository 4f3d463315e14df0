#pragma once

#include "charts/PieCounts.h"
#include "charts/ui/NavIcons.h"
#include "charts/ui/PieChartView.h"
#include "ui/ScreenForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <array>

namespace glucalog {

// The target-range pie: the whole reading set counted by range category, one
// large pie of all readings and seven small ones by meal window, for working
// days, non-working days or all days.
class TfrmGraphPie : public ScreenForm
{
    Q_OBJECT

public:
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
    // The seven meal window pies in window order.
    const std::array<PieChartView *, kMealWindowCount> &mealPies() const { return m_mealPies; }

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

    PieChartView *chtTotalResult;
    PieChartView *chtBfBreakfast;
    PieChartView *chtAfBreakfast;
    PieChartView *chtBfLunch;
    PieChartView *chtAfLunch;
    PieChartView *chtBfDinner;
    PieChartView *chtAfDinner;
    PieChartView *chtMidnight;

    QLabel *shp1;
    QLabel *shp2;
    QLabel *shp3;
    QLabel *shp4;
    QLabel *lAboveCaption;
    QLabel *lBelowCaption;
    QLabel *lWithinCaption;
    QLabel *lHypoCaption;
    QLabel *lTotal;
    QLabel *lAboveTarget;
    QLabel *lBelowTarget;
    QLabel *lWithinTarget;
    QLabel *lHypoglycemic;
    QLabel *lPeriodCaption;
    QLabel *lFirstPeriod;
    QLabel *lBetween;
    QLabel *lLastPeriod;

    QLabel *lNote;
    QPlainTextEdit *mm1;
    QToolButton *NxGlyphButton5;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void dayClick(DaySelection days, QToolButton *button);
    void count(DaySelection days);
    // Every text of the screen from the text table.
    void captionTexts();
    void loadNotes();

    NavRow m_navRow;
    std::array<PieChartView *, kMealWindowCount> m_mealPies{};
    DaySelection m_daySelection = DaySelection::Working;
    PieCounts m_counts;
};

} // namespace glucalog
