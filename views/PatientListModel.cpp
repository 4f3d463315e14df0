/*
 * Feeds a table view from a list of rows that is replaced as a whole and never edited in place:
 * each replacement resets the model, so the view asks again for its size and texts. The headings
 * are kept apart from the rows, so either can change without the other.
 */
#include "views/PatientListModel.h"

namespace glucalog {

void PatientListModel::setRows(QList<PatientListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void PatientListModel::showOneEmptyRow()
{
    setRows({PatientListRow{}});
}

// Takes any number: -1, or a row past the end, gets a default RowRef.
RowRef PatientListModel::ref(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowRef : RowRef{};
}

int PatientListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PatientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : PatientColumn::Count;
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= PatientColumn::Count)
        return {};
    // A cell too narrow for its text shows it cut short: whole in the tooltip.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[index.row()].cells[index.column()];
    return {};
}

QVariant PatientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headings.size())
        return {};
    return m_headings[section];
}

void PatientListModel::setHeadings(const QStringList &headings)
{
    m_headings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, PatientColumn::Count - 1);
}

} // namespace glucalog
