#pragma once

#include "charts/Periods.h"
#include "report/ui/PageCanvas.h"

#include <QPair>
#include <QVector>

namespace glucalog {

struct GlucoseStats;
struct ReadingRecord;
struct ReadingSet;

// The statistics page's body, over the whole reading set: the band bar, the
// figure tables, the meal table and the 24-hour plot, each below the last.
class StatisticsPage : private PageCanvas
{
public:
    explicit StatisticsPage(const PageCanvas &page);

    void draw();

private:
    struct PlotScale;

    // Each part draws from m_top down and leaves m_top below itself.
    void drawTitle();
    void drawBandBar(const GlucoseStats &st);
    void drawFigureTables(const GlucoseStats &st);
    // Label and value rows inside area from top down; top ends below the last.
    void drawFigureTable(const QVector<QPair<QString, QString>> &rows, const QRect &area, int &top);
    void drawMealTable();
    void drawDayPlot();
    void drawPlotGrid(const PlotScale &scale, int line);
    void drawPlotReadings(const PlotScale &scale, qreal dot);
    void drawAboveMark(QPointF centre, qreal dot);
    bool aboveScale(const ReadingRecord &r) const;
    // The body from m_top down.
    QRect rest() const;
    void below(int bottom, double gap);

    Readings m_readings;
    ChartWindow m_window;
    QRect m_body;
    int m_top;
};

} // namespace glucalog
