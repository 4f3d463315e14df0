#include "charts/ui/TfrmGraphDev.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"

#include <QPainter>

namespace glucalog {

namespace {
const QColor kWhiskerGrey(0x80, 0x80, 0x80);
} // namespace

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

void TfrmGraphDev::fillSeries(std::vector<TrendSlot> computed)
{
    m_slots = std::move(computed);
    cht1->series.clear();
    for (const TrendSlot &slot : m_slots)
        cht1->series.add(slot.x, slot.stats.mean);
}

void TfrmGraphDev::actCalculate24Hour()
{
    fillSeries(trend24Hour(*m_ctx.mainDM->readingSet, window()));
}

void TfrmGraphDev::actCalculateWeek()
{
    fillSeries(trendWeek(*m_ctx.mainDM->readingSet, window(), mealMinutes(patient().workingTimes)));
}

void TfrmGraphDev::actCalculatePeriod()
{
    fillSeries(trendPeriod(*m_ctx.mainDM->readingSet, window()));
}

void TfrmGraphDev::calculate(TimeScale scale)
{
    switch (scale) {
    case TimeScale::Hour24: actCalculate24Hour(); break;
    case TimeScale::Week: actCalculateWeek(); break;
    case TimeScale::Period: actCalculatePeriod(); break;
    }
}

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

void TfrmGraphDev::drawMarks(QPainter &painter, const ChartGeometry &g)
{
    const SettingManager &settings = m_ctx.mainDM->settings;
    painter.save();
    painter.setClipRect(g.plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TrendSlot &slot : m_slots) {
        const SlotStatistics &s = slot.stats;
        if (!s.hasMarker())
            continue;
        const QColor colour(QRgb(trendMarkerColour(s.mean, m_thresholds)));
        const double x = g.x(slot.x);
        const double yMean = g.y(s.mean);
        painter.setBrush(Qt::white);
        painter.setPen(colour);
        if (settings.graphDeviation)
            painter.drawRect(QRectF(QPointF(x - 10, g.y(s.mean + s.standardDeviation)),
                                    QPointF(x + 10, g.y(s.mean - s.standardDeviation))));
        painter.setPen(kWhiskerGrey);
        if (settings.graphMax) {
            painter.drawLine(QPointF(x - 10, g.y(s.maximum)), QPointF(x + 10, g.y(s.maximum)));
            painter.drawLine(QPointF(x, g.y(s.maximum)), QPointF(x, yMean));
        }
        if (settings.graphMin) {
            painter.drawLine(QPointF(x, yMean), QPointF(x, g.y(s.minimum)));
            painter.drawLine(QPointF(x - 10, g.y(s.minimum)), QPointF(x + 10, g.y(s.minimum)));
        }
        painter.setBrush(colour);
        painter.setPen(colour);
        painter.drawEllipse(QRectF(x - 5, yMean - 5, 10, 10));
    }
    painter.restore();
}

} // namespace glucalog
