#pragma once

#include "charts/ui/PieRender.h"

#include <QWidget>

namespace glucalog {

// One pie of the pie screen; paints itself through renderPie.
class PieChartView : public QWidget
{
    Q_OBJECT

public:
    explicit PieChartView(QWidget *parent = nullptr);

    const PieChartData &data() const { return m_data; }
    void setData(const PieChartData &data);
    // Empties the slices; background, caption and legend stay.
    void clearSeries();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PieChartData m_data;
};

} // namespace glucalog
