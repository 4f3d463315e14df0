#pragma once

#include "context/ScreenHost.h"
#include "ui/ScreenForm.h"
#include "views/PatientList.h"
#include "views/PatientListModel.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTableView>

#include <optional>

namespace glucalog {

// The patient list: every patient under the save folder, newest activity first,
// with search, one patient unfolded at a time into its older reading files,
// opening, editing and deleting.
class TfrmDataView : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::DataView;
    QWidget *firstControl() const override;

    explicit TfrmDataView(AppContext &ctx);

    // Empties the search field and searches: every patient is listed.
    void listAllPatients();

    // Rebuilds the lists from disk and fills the grid; everyone folded, no search.
    void actUpdatePatList() { actUpdatePatListExecute(); }
    void actUpdatePatListExecute();
    // Redraws the grid from the lists with the search text and the unfolded patient.
    void btn3Click();
    // The selection: folds or unfolds when the pointer is on the fold markers, and
    // makes the current row's patient and reading file the current ones, with the
    // file's readings loaded (or none when the patient has no file).
    void UserListClick();
    void UserListClickAt(QPoint pointer);
    // Opens the current row and shows the default view.
    void tntstrngrd1DblClick();
    void tntstrngrd1SelectCell(int row);
    void btnDeleteUserClick();
    void btnNewPatientClick();
    // Deletes a patient folder; shows the failure and returns false when not all of it went.
    bool DeleteAllFileAndDirectory(const QString &folder);

    // How opening tells about a reading file it cannot read: the user's own
    // opening always says why; the opening at every showing tells each problem once.
    enum class ProblemReport { Always, OncePerFile };
    // The current row's patient or file is loaded; false when there is nothing to open.
    bool openCurrentRow(ProblemReport report = ProblemReport::Always);
    int currentRow() const { return m_currentRow; }
    const PatientList &patientList() const { return m_list; }

    // Paints one cell of the grid.
    void tntstrngrd1DrawCell(QPainter &painter, const QRect &rect, int row, int column, bool selected);

    QLineEdit *ebSearchInput;
    QPushButton *btn3;          // hidden; other screens press it
    QPushButton *NxGlyphButton6; // the search button
    QTableView *tntstrngrd1; // over the list's rows model
    QLabel *tntlNo, *tntlID, *tntlName, *tntlGender, *tntlDDate, *tntlDataPeriod;
    QPushButton *btnGraphShow;
    QPushButton *btnNewPatient;
    QPushButton *btnNewPatientShow1;
    QPushButton *btnDeleteUser;
    // Fold markers: 0 folded, 1 unfolded.
    QList<QImage> il1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void setHeaderTexts();
    void fillGrid(const QList<PatientListRow> &rows);
    void selectRow(int row);
    RowRef rowRef(int row) const;
    std::optional<PatientEntry> currentEntry() const;
    // Loads the entry's reading file, then its patient; the reading file must exist.
    bool openEntry(const PatientEntry &entry, ProblemReport report);
    // A history row opens its patient's history; false for any other row.
    bool openHistoryRow(RowRef ref, const PatientEntry &entry);
    PatientListFormats formats() const;
    bool inFoldZone(QPoint pointer) const;

    PatientList m_list;
    PatientListModel m_rows;
    ReportedFiles m_reportedFiles;
    QFont m_buttonFont;
    QFont m_headerFont;
    int m_currentRow = -1;
    bool m_pressedOnGrid = false;
    bool m_skipRelease = false; // the release that ends a double-click is no click
};

} // namespace glucalog
