#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>
#include <QTableWidget>

namespace glucalog {

// The logbook: one row a reading of the reading set.
class TfrmDataList : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmDataList(AppContext &ctx);

    // Fills the grid from the reading set and recomputes its first and last date-time.
    void UpdateDataList();

    QTableWidget *grdDataList;
    QList<QLabel *> headers;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace glucalog
