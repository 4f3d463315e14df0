#pragma once

#include "store/Patient.h"
#include "store/ReadingSet.h"
#include "views/LogbookRows.h"

#include <QAbstractTableModel>

namespace glucalog {

class TextTable;

// The logbook's rows over the reading set and the patient's limits: the texts
// of each reading, its band in words for a screen reader, and the limits a
// painter colours the row by. The charts take their "enough rows" rule from it.
class LogbookModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumns = 8; // six shown, two spare
    static constexpr int kDateColumn = 1;
    static constexpr int kValueColumn = 3;
    // The record's position in readings(), for a painter that colours by its value.
    static constexpr int RecordRole = Qt::UserRole + 1;

    LogbookModel(const UserRecord &patient, const TextTable &texts);

    // The rows again from these readings (a reading set's or a history's, held
    // by the caller), in these patterns and unit.
    void refresh(Readings readings, const DisplayFormats &formats);
    // A download announced its count: the logbook has that many rows, empty
    // until the readings are in.
    void announceRows(int count);

    // The patient's limits as the rows are coloured by them.
    LogbookLimits limits() const;
    Readings readings() const { return m_readings; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The column headings, which a screen reader reads.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Readings m_readings;
    const UserRecord &m_patient;
    const TextTable &m_texts;
    DisplayFormats m_formats;
    int m_rows = 0;
    bool m_filled = false; // rows show the set's readings, not an announced count
};

} // namespace glucalog
