#pragma once

#include "charts/ui/ChartScreen.h"
#include "context/ScreenHost.h"

namespace glucalog {

// The dot chart: every reading of the window as a dot, joined in x order.
class TfrmGraphAvg : public ChartScreen
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::GraphAvg;

    explicit TfrmGraphAvg(AppContext &ctx);

    void actInitialize();
    void actCalculate24Hour();
    void actCalculateWeek();
    void actCalculatePeriod();

    QToolButton *NxGlyphButton8; // the notes save button

protected:
    void initializeChart() override { actInitialize(); }
    void calculate(TimeScale scale) override;
    void drawChart(QPainter &painter, QSize size) const override;
    // Copies of the settings flags, taken at show and at every scale switch.
    bool hypoLineShown() const override { return m_showHypo; }
    bool targetLinesShown() const override { return m_showTarget; }
    QToolButton *ownNavButton() const override { return btnAvgGraph; }

private:
    void addDots(TimeScale scale);

    bool m_showHypo = true;
    bool m_showTarget = true;
};

} // namespace glucalog
