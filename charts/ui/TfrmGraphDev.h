#pragma once

#include "charts/TrendStats.h"
#include "charts/ui/ChartScreen.h"
#include "context/ScreenHost.h"

#include <vector>

namespace glucalog {

// The trend chart: slot means with their deviation boxes and whiskers.
class TfrmGraphDev : public ChartScreen
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::GraphDev;

    explicit TfrmGraphDev(AppContext &ctx);

    void actChartInitialize();
    void actCalculate24Hour();
    void actCalculateWeek();
    void actCalculatePeriod();

    const std::vector<TrendSlot> &trendSlots() const { return m_slots; }
    // A port opened for a new download: the points of the last one go.
    void forgetPoints();

    QToolButton *NxGlyphButton5; // the notes save button

protected:
    void initializeChart() override { actChartInitialize(); }
    void calculate(TimeScale scale) override;
    void drawChart(QPainter &painter, QSize size) const override;
    bool hypoLineShown() const override;
    bool targetLinesShown() const override;
    QToolButton *ownNavButton() const override { return btnDevGraph; }
    // A first date after the last leaves the chart as it is.
    bool pickerChangeApplies() const override { return firstDate() <= lastDate(); }

private:
    void fillSeries(std::vector<TrendSlot> computed);

    std::vector<TrendSlot> m_slots;
};

} // namespace glucalog
