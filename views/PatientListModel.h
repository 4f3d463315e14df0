#pragma once

#include "views/PatientList.h"

#include <QAbstractTableModel>

namespace glucalog {

// The patient list's rows as the grid shows them: the texts of each column and,
// kept beside them, the entry each row stands for.
class PatientListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<PatientListRow> rows);
    // An empty list still shows one blank row.
    void showOneEmptyRow();
    // The entry behind a row; an empty row for a row that has none.
    RowRef ref(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setHeadings(const QStringList &headings);

private:
    QList<PatientListRow> m_rows;
    QStringList m_headings;
};

} // namespace glucalog
