/*
 * Fills and draws the dot chart for the three time scales. The calculate functions only append
 * dots to the series of cht1, so actInitialize has to empty it before each new calculation or the
 * old dots remain. drawChart computes nothing and passes on what the series holds.
 */
#include "charts/ui/TfrmGraphAvg.h"

#include "charts/DotChart.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"

#include <QPainter>

namespace glucalog {

TfrmGraphAvg::TfrmGraphAvg(AppContext &ctx)
    : ChartScreen(ctx, QStringLiteral("GRAPHAVG"), NotesScreen::Dot, TextLine::DotTitle, QStringLiteral("NxGlyphButton8"))
{
    NxGlyphButton8 = saveButton;
    // Set once for the screen's lifetime; the constructor must not use mainDM, which is made after
    // the screens.
    cht1->series.lineVisible = true;
    cht1->series.lineColour = QColor(0x2B, 0x53, 0x76);
}

void TfrmGraphAvg::actInitialize()
{
    recomputeThresholds();
    m_showHypo = m_ctx.mainDM->settings.graphHypo;
    m_showTarget = m_ctx.mainDM->settings.graphTarget;
    cht1->series.clear();
    cht1->update();
}

void TfrmGraphAvg::addDots(TimeScale scale)
{
    // dotPoints places the session's readings for the given scale, limited to the chosen window.
    for (const DotPoint &dot : dotPoints(scale, m_ctx.mainDM->session.chartReadings(), window()))
        cht1->series.add(dot.x, dot.value);
}

void TfrmGraphAvg::actCalculate24Hour()
{
    addDots(TimeScale::Hour24);
}

void TfrmGraphAvg::actCalculateWeek()
{
    addDots(TimeScale::Week);
}

void TfrmGraphAvg::actCalculatePeriod()
{
    addDots(TimeScale::Period);
}

void TfrmGraphAvg::calculate(TimeScale scale)
{
    switch (scale) {
    case TimeScale::Hour24: actCalculate24Hour(); break;
    case TimeScale::Week: actCalculateWeek(); break;
    case TimeScale::Period: actCalculatePeriod(); break;
    }
}

void TfrmGraphAvg::drawChart(QPainter &painter, QSize size) const
{
    DotChartInput input;
    input.plot = *cht1;
    input.backdrop = backdrop();
    drawDotChart(painter, size, input);
}

} // namespace glucalog
