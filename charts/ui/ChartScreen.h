#pragma once

#include "charts/NotesFile.h"
#include "charts/Periods.h"
#include "charts/Thresholds.h"
#include "charts/ui/ChartBackdrop.h"
#include "charts/ui/ChartFrame.h"
#include "charts/ui/ChartZoom.h"
#include "charts/ui/NavIcons.h"
#include "charts/ui/TimeCharts.h"
#include "ui/ScreenForm.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace glucalog {

struct UserRecord;

// What the trend and dot chart screens share: the time scale and window
// controls, the interval list, the pickers, the notes memo, the backdrop (drawn
// by ChartBackdrop) and the zoom. Each screen adds its calculation and its marks.
class ChartScreen : public ScreenForm
{
    Q_OBJECT

public:
    QWidget *firstControl() const override { return btn24Hour; }

    // Handlers of both screens.
    void FormShow();
    void btn24HourClick();
    void btnWeekClick();
    void btnPeriodClick();
    void actSelectTimeScale(QToolButton *sender);
    void cbDataIntervalChange();
    void cbDataIntervalEnter();
    void dtpFirstDateChange();
    void dtpLastDateChange();
    void dtpFirstDateEnter();
    void gbtnSelectIntervalClick(QRadioButton *sender);
    void tntl_DateIntervalClick();
    void tntl_PeriodRangeClick();
    void cht1DblClick();
    void cht1Zoom();
    void cht1UndoZoom();
    // Re-reads the captions from the text table and refills the interval list.
    void InitStrResource();
    // The other chart's choice of interval, shown here without applying it.
    void showDataInterval(int index);
    // The report's last view: the scale over the reading set's whole span, each
    // picker keeping its time of day, with its notes in the memo.
    void showReportView(TimeScale scale);
    // Writes the memo to the notes file of the current time scale.
    void saveNotes();

    TimeScale timeScale() const { return m_timeScale; }
    const ChartThresholds &thresholds() const { return m_thresholds; }
    // The notes file of the current time scale; empty without a current reading file.
    QString notesFileName() const;
    // The pickers' date-times.
    DateTime firstDate() const;
    DateTime lastDate() const;
    void setFirstDate(DateTime value);
    void setLastDate(DateTime value);

    QLabel *tntlTitle;
    QToolButton *btnDataSave;
    QToolButton *NxGlyphButton6;
    QToolButton *btnDevGraph;
    QToolButton *btnPieGraph;
    QToolButton *btnAvgGraph;
    QToolButton *btnDataListView;
    QToolButton *btn24Hour;
    QToolButton *btnWeek;
    QToolButton *btnPeriod;
    QLabel *l24Hour;
    QLabel *lWeek;
    QLabel *lPeriod;
    QRadioButton *gbtnSelectInterval;
    QRadioButton *gbtnSelectRange;
    QLabel *tntl_DateInterval;
    QLabel *tntl_PeriodRange;
    QComboBox *cbDataInterval;
    QDateTimeEdit *dtpFirstDate;
    QDateTimeEdit *dtpLastDate;
    QLabel *lBetween;
    ChartFrame *cht1;
    QLabel *lNote;
    QPlainTextEdit *mm1;
    QToolButton *saveButton; // NxGlyphButton5 on the trend chart, NxGlyphButton8 on the dot chart


signals:
    // The user chose an interval; the other chart's list follows it.
    void dataIntervalChosen(int index);

protected:
    ChartScreen(AppContext &ctx, const QString &pictureName, NotesScreen notes, int titleLine,
                const QString &saveButtonName);

    // The chart's initialisation (thresholds, flags, empty series) and calculation.
    virtual void initializeChart() = 0;
    virtual void calculate(TimeScale scale) = 0;
    // The chart as the screen stands now, from its values.
    virtual void drawChart(QPainter &painter, QSize size) const = 0;
    // The reference line flags as this chart reads them.
    virtual bool hypoLineShown() const = 0;
    virtual bool targetLinesShown() const = 0;
    virtual QToolButton *ownNavButton() const = 0;
    // Whether a user's picker change recomputes.
    virtual bool pickerChangeApplies() const { return true; }

    void recomputeThresholds();
    const UserRecord &patient() const;
    ChartWindow window() const;
    // What the chart is drawn from, as this screen stands now.
    TimeChartValues chartValues() const;
    // What the chart draws around its marks: the bands follow the pressed scale button.
    ChartBackdrop backdrop() const;

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    ChartThresholds m_thresholds;

private:
    void switchScale(TimeScale scale);
    void describeChart();
    void nameChart();
    QToolButton *scaleButton() const;
    void layoutScaleRow();
    void loadNotes();
    void updateNotesControls();

    NavRow m_navRow;
    NotesScreen m_notesScreen;
    int m_titleLine;
    TimeScale m_timeScale = TimeScale::Hour24;
    bool m_zoomMark = false;
    AxisRanges m_zoomRanges;
    bool m_entering = false;
    QImage m_imgBreakfast;
    QImage m_imgLunch;
    QImage m_imgDinner;
    QImage m_imgYear;
};

} // namespace glucalog
