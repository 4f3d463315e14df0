/*
 * Turns glucose readings into fixed-width text lines and back, and files them in a patient's
 * folder, named by period. A save runs from saveReadingSetForPatient, which checks and prepares
 * the folder, to writeReadingFile, which picks a name under a lock and replaces a file only when
 * the set covers its readings. A load parses its lines into a separate vector first, so a bad line
 * throws before the set changes. formatReadingLine and parseReadingLines share the same column
 * positions and must change together.
 */
#include "store/ReadingFile.h"

#include "store/Errors.h"
#include "store/InputFile.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/SafeSave.h"
#include "store/TextCodec.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace glucalog {

namespace {

// Text longer than width comes back uncut and would shift the columns after it, which are read by
// position. "123" at width 5 becomes two spaces and "123".
QByteArray rightAligned(const QByteArray &text, int width)
{
    return text.size() >= width ? text : QByteArray(width - text.size(), ' ') + text;
}

// Clamped so that a count outside the capacity cannot run the loops past the records array.
int storedCount(const ReadingSet &set)
{
    return std::clamp(set.count, 0, ReadingSet::kCapacity);
}

// More files of one period than any patient has; a name beyond it is refused.
constexpr int kMostFilesOfAPeriod = 999;

// The n-th file of a period: the name itself, then "<first>_<last>_<n>.csv".
QString numberedName(const QString &name, int n)
{
    if (n == 1)
        return name;
    // The number goes before the last dot: "20240101_20240131.csv" with n = 2 becomes
    // "20240101_20240131_2.csv".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QLatin1Char('_') + QString::number(n) + name.mid(dot);
}

// Whether every reading of the file at path, as the file holds it (time, value
// and marks), is among lines. A file that does not read, or holds more
// readings than a set, is nobody's to replace.
bool holdsEveryReadingOf(const QList<QByteArray> &lines, const QString &path)
{
    const auto old = std::make_unique<ReadingSet>();
    try {
        // Lines past the capacity are not in old and could not be compared, so such a file never
        // counts as covered.
        if (readReadingBytes(*old, readInputFile(path, kReadingFileCap, QString()), path).linesNotLoaded > 0)
            return false;
    } catch (const GlucalogError &) {
        return false;
    }
    // Counts the lines instead of collecting them once: a reading that the file holds twice must
    // be in the set twice too.
    QHash<QByteArray, int> left;
    for (const QByteArray &line : lines)
        ++left[line];
    for (int i = 0; i < old->count; ++i) {
        // A line not in the hash starts at 0 and drops to -1, as does a second copy when lines has
        // one. The old record is formatted anew, so spacing in the old file makes no difference.
        if (--left[formatReadingLine(old->records[i])] < 0)
            return false;
    }
    return true;
}

} // namespace

QByteArray formatReadingLine(const ReadingRecord &record)
{
    QByteArray meal = " ";
    // The column holds one word, so one mark is written: Eating before AFTER, AFTER before BEFORE.
    if (record.afterMeal)
        meal = "AFTER";
    else if (record.beforeMeal)
        meal = "BEFORE";
    if (record.eating)
        meal = "Eating";
    QByteArray note = " ";
    // One word here too: Expired replaces Control Solution when both are set.
    if (record.controlSolution)
        note = "Control Solution";
    if (record.expired)
        note = "Expired";

    // Columns from 0: date 0 to 15, value 18 to 22, meal 25 to 30, note 33 to 50, with a comma and
    // a space between them. The time is written to the minute.
    return rightAligned(dt::format(record.takenAt, QStringLiteral("yyyy-mm-dd HH:MM")).toLatin1(), 16)
        + ", " + rightAligned(QByteArray::number(record.value), 5)
        + ", " + rightAligned(meal, 6)
        + ", " + rightAligned(note, 18);
}

QString readingFileName(const ReadingSet &set, DateTime now)
{
    // Starting at now means that readings later than now leave first at now: with now on
    // 2024-03-10 and one reading of 2024-03-12, the name is "20240310_20240312.csv".
    DateTime first = now;
    DateTime last = 0.0;
    for (int i = 0; i < storedCount(set); ++i) {
        if (!hasValidDate(set.records[i]))
            continue;
        const DateTime t = set.records[i].takenAt;
        if (t > last)
            last = t;
        if (t < first)
            first = t;
    }
    const QString day = QStringLiteral("yyyymmdd");
    return dt::format(first, day) + QLatin1Char('_') + dt::format(last, day) + QStringLiteral(".csv");
}

QByteArray formatReadingFile(const ReadingSet &set)
{
    QByteArray content;
    for (int i = 0; i < storedCount(set); ++i)
        content += formatReadingLine(set.records[i]) + "\r\n";
    return content;
}

bool isSecondReadingFile(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}_[0-9]{8}_[0-9]+\\.csv$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Matches only what follows the folder: "20240101_20240131_2.csv" fits, while the period's
    // first name, without a number, does not.
    return pattern.match(path.mid(folderOfPath(path).size())).hasMatch();
}

QString writeReadingFile(const ReadingSet &set, const QString &path, DateTime now)
{
    if (path.isEmpty())
        return QString();
    QList<QByteArray> lines;
    for (int i = 0; i < storedCount(set); ++i)
        lines << formatReadingLine(set.records[i]);
    const QByteArray content = formatReadingFile(set);

    // Keeps its trailing separator, as the target is made by plain joining; empty for a bare file
    // name, where the lock takes "." instead.
    const QString folder = folderOfPath(path);
    const QString name = readingFileName(set, now);
    const QString what = QStringLiteral("the reading file");
    // Deciding which file to write and writing it are one step for everyone
    // sharing the folder: two saves at once keep both sets.
    const FolderLock lock(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Tries the plain name, then _2, _3 and on, and stops at the first that is free or whose
    // readings the set all holds. If the plain name holds a reading the set lacks and _2 is free,
    // the set goes to _2.
    for (int n = 1; n <= kMostFilesOfAPeriod; ++n) {
        const QString target = folder + numberedName(name, n);
        // Looked up while the lock is held. The link test comes before exists(), which is false
        // for a link whose target is gone.
        const QFileInfo existing(target);
        // A link is refused by the save, naming it.
        if (existing.isSymLink() || !existing.exists() || holdsEveryReadingOf(lines, target)) {
            saveFileAtomically(target, content, what, SaveLinks::Refuse);
            return target;
        }
    }
    throw GlucalogError(QStringLiteral("Could not write %1 \"%2\": the folder holds %3 other files of its period")
                            .arg(what, QDir::toNativeSeparators(folder + name), QString::number(kMostFilesOfAPeriod)));
}

ReadingFileLoad readReadingFile(ReadingSet &set, const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString actual = findFileIgnoringCase(path);
    return readReadingBytes(set, readInputFile(actual, kReadingFileCap, QStringLiteral("the reading file")),
                            QDir::toNativeSeparators(actual));
}

namespace {

// Lines 0 ... count - 1 as records; a line that does not read throws, naming the file and the line.
std::vector<ReadingRecord> parseReadingLines(const QStringList &lines, int count, const QString &fileName)
{
    // Filled apart from any set, so a throw halfway leaves the caller's data as it was. count must
    // not exceed the number of lines.
    std::vector<ReadingRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        const auto fail = [&](const QString &what) {
            return GlucalogError(QStringLiteral("The reading file \"%1\" cannot be read: line %2 has %3.")
                                     .arg(fileName, QString::number(i + 1), what));
        };
        // A date and an "HH:MM" time: seconds would not survive the next save.
        const auto takenAt = dt::parseDateTime(line.left(16));
        if (!takenAt || dt::decode(*takenAt).second != 0)
            throw fail(QStringLiteral("no valid date and time"));
        bool ok = false;
        const int value = line.mid(18, 5).trimmed().toInt(&ok);
        // The record keeps 16 bits: 40000 reads as an int but is refused here instead of wrapping
        // to a negative value.
        if (!ok || value < std::numeric_limits<std::int16_t>::min()
            || value > std::numeric_limits<std::int16_t>::max())
            throw fail(QStringLiteral("no valid glucose value"));

        ReadingRecord &r = records[static_cast<size_t>(i)];
        r.takenAt = *takenAt;
        r.value = static_cast<std::int16_t>(value);
        // Starts at the space before the column, and trimming removes the padding. An unknown word
        // is no error; it leaves all three meal marks false.
        const QString meal = line.mid(24, 7).trimmed();
        r.afterMeal = meal == QLatin1String("AFTER");
        r.beforeMeal = meal == QLatin1String("BEFORE");
        r.eating = meal == QLatin1String("Eating");
        const QString note = line.mid(32, 19).trimmed();
        r.expired = note == QLatin1String("Expired");
        r.controlSolution = note == QLatin1String("Control Solution");
    }
    return records;
}

} // namespace

ReadingFileLoad readReadingBytes(ReadingSet &set, const QByteArray &bytes, const QString &fileName)
{
    ReadingFileLoad load;
    const QStringList lines = splitLines(decodeText(bytes));

    // With a capacity of 500, a file of 520 lines gives n = 500 and 20 lines not loaded. Those 20
    // are not parsed, so a bad line among them does not throw.
    const int n = std::min<int>(static_cast<int>(lines.size()), ReadingSet::kCapacity);
    load.linesNotLoaded = static_cast<int>(lines.size()) - n;
    const std::vector<ReadingRecord> records = parseReadingLines(lines, n, fileName);
    // Readings without a valid date name no period: a file of only those has none.
    DateTime first = kNoValidDate;
    DateTime last = kNoValidDate;
    bool anyValidDate = false;
    for (const ReadingRecord &r : records) {
        if (!hasValidDate(r))
            continue;
        // The first dated reading sets both ends; from then on they only move apart.
        if (!anyValidDate)
            first = last = r.takenAt;
        anyValidDate = true;
        if (r.takenAt < first)
            first = r.takenAt;
        if (r.takenAt > last)
            last = r.takenAt;
    }

    // Everything read: now replace, keeping each record's meter unit mark. An
    // empty file leaves nothing of the readings before, its dates neither.
    if (n == 0) {
        set.clear();
        return load;
    }
    for (int i = 0; i < n; ++i) {
        // The file holds no meter unit, so the mark stays with its slot in the set, whichever
        // reading lands there.
        const std::uint8_t unit = set.records[i].meterUnit;
        set.records[i] = records[static_cast<size_t>(i)];
        set.records[i].meterUnit = unit;
    }
    // Slots from n on keep their old records; count is what puts them out of use.
    set.count = n;
    set.firstDateTime = first;
    set.lastDateTime = last;
    return load;
}

std::vector<ReadingRecord> readReadingRecords(const QByteArray &bytes, const QString &fileName)
{
    // No capacity applies here, so one bad line anywhere makes the whole file throw.
    const QStringList lines = splitLines(decodeText(bytes));
    return parseReadingLines(lines, static_cast<int>(lines.size()), fileName);
}

QString linesNotLoadedMessage(const ReadingFileLoad &load)
{
    if (load.linesNotLoaded <= 0)
        return QString();
    return QStringLiteral("Only the first %1 readings were loaded; %2 more readings in the file were not loaded.")
        .arg(ReadingSet::kCapacity)
        .arg(load.linesNotLoaded);
}

QString saveReadingSetForPatient(ReadingSet &set, const QString &patientId,
                                 const QString &patientName, const QString &saveFolder,
                                 const TextTable &texts, DateTime now, bool recomputeFirstLast)
{
    // All the checks come before anything on disk is touched.
    if (patientId.isEmpty() || patientName.isEmpty())
        throw GlucalogError(QStringLiteral("Patient ID or Name is not found or missing."));
    if (saveFolder.isEmpty())
        throw GlucalogError(texts.text(TextLine::SaveFolderEmpty));
    // Keeps a separator in the identifier or name from leading the save out of the save folder.
    if (!isSafePatientFolder(patientId, patientName))
        throw GlucalogError(QStringLiteral("The patient identifier or name \"%1\" cannot be used as a folder name.")
                                .arg(patientFolderName(patientId, patientName)));

    const QString folder = patientFolderPath(saveFolder, patientId, patientName);
    // Must run before the folder is made: it acts only while "<id>_<name>" is missing, so a new
    // empty folder would leave the earlier files under their other name.
    restoreMovedPatientFolder(saveFolder, patientId, patientName);
    makeFolderInSaveFolder(folder, patientFolderErrors(texts));

    // Changes the set's own period only; the file name is worked out from the records. The new
    // period stays even if the write then throws.
    if (recomputeFirstLast)
        set.recomputeFirstLast(now);
    // Only the folder part of this path counts, as writeReadingFile makes the name itself.
    return writeReadingFile(set, joinPath(folder, QString()), now);
}

} // namespace glucalog
