/*
 * Presents a reading set as table rows, building each cell's text when a view asks for it instead
 * of caching it. The rows come in two states: announceRows() gives a count with blank cells, and
 * refresh() then supplies readings and formats that data() passes to logbookRow(). The patient and
 * the text table are held by reference and must outlive the model. The limits are worked out from
 * the patient at each call.
 */
#include "views/LogbookModel.h"

#include "store/TextTable.h"

#include <algorithm>

namespace glucalog {

LogbookModel::LogbookModel(const UserRecord &patient, const TextTable &texts)
    : m_patient(patient), m_texts(texts)
{
    // Cells hold translated words too, such as the meal and note, so headings and rows are both
    // announced.
    connect(&texts, &TextTable::changed, this, [this] {
        emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
        // With no rows there is no valid corner index to announce.
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, kColumns - 1));
    });
}

void LogbookModel::refresh(Readings readings, const DisplayFormats &formats)
{
    beginResetModel();
    m_formats = formats;
    m_readings = readings;
    m_rows = int(readings.size());
    m_filled = true;
    endResetModel();
}

void LogbookModel::announceRows(int count)
{
    // The old readings stay in m_readings; clearing m_filled is what keeps data() from showing
    // them under the new count.
    beginResetModel();
    m_rows = std::max(count, 0);
    m_filled = false;
    endResetModel();
}

LogbookLimits LogbookModel::limits() const
{
    return logbookLimits(m_patient.hypoLimit, m_patient.lowerTarget, m_patient.upperTarget, m_formats.mmol);
}

int LogbookModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int LogbookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant LogbookModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // The meter may announce more rows than the set can hold: never read past it.
    if (!index.isValid() || !m_filled || row >= int(m_readings.size()))
        return {};
    if (role == RecordRole)
        return row;
    const ReadingRecord &record = m_readings[size_t(row)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const LogbookRow texts = logbookRow(record, row, m_formats, m_texts);
    const QString cells[] = {texts.number, texts.date, texts.time, texts.value, texts.meal, texts.note};
    // Columns 6 and 7 are the spare ones and have no text.
    if (index.column() >= int(std::size(cells)))
        return {};
    const QString cell = cells[index.column()];
    // The value's colour, in words.
    if (role == Qt::AccessibleTextRole && index.column() == kValueColumn) {
        const QString band = readingBandText(recordBand(record, limits()), m_texts);
        if (!band.isEmpty())
            return cell + QStringLiteral(", ") + band;
    }
    // An empty answer for the accessible role lets Qt's accessibility fall back to the display
    // text.
    return role == Qt::DisplayRole ? cell : QVariant();
}

QVariant LogbookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= int(TextLine::LogbookHeadings.size()))
        return QString(); // the spare columns
    return m_texts.text(TextLine::LogbookHeadings[size_t(section)]);
}

} // namespace glucalog
