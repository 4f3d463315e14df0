#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>
#include <QPushButton>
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
    // Files the reading set in the current patient's folder (relies on the last fill's
    // first and last date-time).
    void actCurFileSaveExecute();
    void actNewPatientExecute();
    void btnNewPatientClick();

    QTableWidget *grdDataList;
    QList<QLabel *> headers;
    QPushButton *btnNewPatient;
    QPushButton *btnUserList;
    QPushButton *btnDevGraph;
    QPushButton *btnPieGraph;
    QPushButton *btnAvgGraph;
    QPushButton *btnDataListView;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace glucalog
