/*
 * Computes the trend chart's slots for the chosen time scale and draws them. Each calculate
 * function hands its slots to fillSeries, which keeps them whole in m_slots and puts their means
 * into the series of cht1. drawChart needs both: the plot from cht1 and the full statistics from
 * m_slots.
 */
#include "charts/ui/TfrmGraphDev.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"

#include <QPainter>

namespace glucalog {

TfrmGraphDev::TfrmGraphDev(AppContext &ctx)
    : ChartScreen(ctx, QStringLiteral("GRAPHDEV"), NotesScreen::Trend, TextLine::DeviationTitle, QStringLiteral("NxGlyphButton5"))
{
    NxGlyphButton5 = saveButton;
}

void TfrmGraphDev::actChartInitialize()
{
    recomputeThresholds();
    cht1->series.clear();
    m_slots.clear();
    cht1->update();
}

// Replaces the former points instead of adding to them, so a repeated calculation gives no
// duplicates. Taken by value so that the freshly computed vector can be moved into m_slots.
void TfrmGraphDev::fillSeries(std::vector<TrendSlot> computed)
{
    m_slots = std::move(computed);
    cht1->series.clear();
    for (const TrendSlot &slot : m_slots)
        cht1->series.add(slot.x, slot.stats.mean);
}

void TfrmGraphDev::actCalculate24Hour()
{
    fillSeries(trend24Hour(m_ctx.mainDM->session.chartReadings(), window()));
}

void TfrmGraphDev::actCalculateWeek()
{
    // The week scale alone also needs the patient's working times, turned into meal minutes.
    fillSeries(trendWeek(m_ctx.mainDM->session.chartReadings(), window(), mealMinutes(patient().workingTimes)));
}

void TfrmGraphDev::actCalculatePeriod()
{
    fillSeries(trendPeriod(m_ctx.mainDM->session.chartReadings(), window()));
}

void TfrmGraphDev::calculate(TimeScale scale)
{
    switch (scale) {
    case TimeScale::Hour24: actCalculate24Hour(); break;
    case TimeScale::Week: actCalculateWeek(); break;
    case TimeScale::Period: actCalculatePeriod(); break;
    }
}

// Read from the settings at each call, with no copy to refresh.
bool TfrmGraphDev::hypoLineShown() const
{
    return m_ctx.mainDM->settings.graphHypo;
}

bool TfrmGraphDev::targetLinesShown() const
{
    return m_ctx.mainDM->settings.graphTarget;
}

void TfrmGraphDev::forgetPoints()
{
    cht1->series.clear();
    cht1->update();
}

void TfrmGraphDev::drawChart(QPainter &painter, QSize size) const
{
    const SettingManager &settings = m_ctx.mainDM->settings;
    TrendChartInput input;
    input.plot = *cht1;
    input.backdrop = backdrop();
    input.trendSlots = m_slots;
    input.deviation = settings.graphDeviation;
    input.maximum = settings.graphMax;
    input.minimum = settings.graphMin;
    drawTrendChart(painter, size, input);
}

} // namespace glucalog
