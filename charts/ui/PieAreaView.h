#pragma once

#include "charts/ui/PieRender.h"

#include <QWidget>

namespace glucalog {

// The pie screen's pie area; paints itself through renderPieArea, like the report.
class PieAreaView : public QWidget
{
    Q_OBJECT

public:
    explicit PieAreaView(QWidget *parent = nullptr);

    const PieAreaData &data() const { return m_data; }
    void setData(const PieAreaData &data);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PieAreaData m_data;
};

} // namespace glucalog
