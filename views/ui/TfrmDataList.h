#pragma once

#include "charts/ui/NavIcons.h"
#include "context/ScreenHost.h"
#include "ui/ScreenForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace glucalog {

// The logbook: one row a reading of the reading set.
class TfrmDataList : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::DataList;
    QWidget *firstControl() const override;

    explicit TfrmDataList(AppContext &ctx);

    // Fills the grid from the reading set and recomputes its first and last date-time.
    void UpdateDataList();
    // Files the reading set in the current patient's folder (relies on the last fill's
    // first and last date-time). A save that fails shows btnDataSave, one that
    // works hides it.
    void actCurFileSaveExecute();
    void actNewPatientExecute();
    void btnNewPatientClick();
    // Asks where and as what, then writes the reading set as CSV or as a FHIR
    // bundle (with the report when its box is ticked).
    void btnExportCsvClick();
    // Throws GlucalogError with the text to show.
    void exportFhir(const QString &path, bool withReport);

    QTableView *grdDataList; // over the patient session's logbook model
    QList<QLabel *> headers;
    // The navigation row, as on the chart screens; btnNewPatient and btnUserList
    // share one place. btnDataSave is shown only after a save of the readings
    // failed (a save folder not there), and saves them again.
    QToolButton *btnNewPatient;
    QToolButton *btnUserList;
    QToolButton *btnDevGraph;
    QToolButton *btnPieGraph;
    QToolButton *btnAvgGraph;
    QToolButton *btnDataListView;
    QToolButton *btnDataSave;
    QPushButton *btnExportCsv;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void nameGrid();
    void setTexts();

    NavRow m_navRow;
};

} // namespace glucalog
