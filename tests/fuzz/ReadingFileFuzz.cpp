// The reading-file reader on any bytes, and the writer's output read back; a
// history of the file twice holds its readings once.
#include "FuzzSupport.h"
#include "store/DateTime.h"
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "store/ReadingHistory.h"
#include "store/TextCodec.h"

#include <cstdint>
#include <cstring>

using namespace glucalog;

namespace {

const QString kName = QStringLiteral("fuzz.csv");

// What a reading file holds of a record: the exact time and value, one meal
// word and one note word.
bool sameAsFiled(const ReadingRecord &a, const ReadingRecord &b)
{
    return a.takenAt == b.takenAt && a.value == b.value && formatReadingLine(a) == formatReadingLine(b);
}

// Writes the set and reads it back: the same readings must come out.
void checkRoundTrip(const ReadingSet &set)
{
    ReadingSet back;
    const ReadingFileLoad load = readReadingBytes(back, formatReadingFile(set), kName);
    FUZZ_CHECK(load.linesNotLoaded == 0);
    FUZZ_CHECK(back.count == set.count);
    for (int i = 0; i < set.count; ++i)
        FUZZ_CHECK(sameAsFiled(back.records[i], set.records[i]));
}

bool sameSet(const ReadingSet &a, const ReadingSet &b)
{
    for (int i = 0; i < ReadingSet::kCapacity; ++i) {
        if (std::memcmp(&a.records[i], &b.records[i], sizeof(ReadingRecord)) != 0)
            return false;
    }
    return a.count == b.count && a.firstDateTime == b.firstDateTime
           && a.lastDateTime == b.lastDateTime && a.meterUnit == b.meterUnit;
}

// A set the meter could have filled, made of the input: 8 bytes a record.
ReadingSet setOf(const std::uint8_t *data, size_t size)
{
    ReadingSet set;
    const DateTime base = *dt::encode(2000, 1, 1);
    for (size_t at = 0; at + 8 <= size && set.count < ReadingSet::kCapacity; at += 8) {
        ReadingRecord &r = set.records[set.count++];
        const std::uint32_t minutes = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        const DateTimeParts day = dt::decode(base + minutes / 1440);
        r.takenAt = *dt::encode(day.year, day.month, day.day, minutes % 1440 / 60, minutes % 60);
        r.value = static_cast<std::int16_t>(9 + (data[at + 3] | data[at + 4] << 8) % 593);
        const std::uint8_t marks = data[at + 5];
        r.afterMeal = marks & 1;
        r.beforeMeal = (marks >> 1) & 1;
        r.eating = (marks >> 2) & 1;
        r.controlSolution = (marks >> 3) & 1;
        r.expired = (marks >> 4) & 1;
        r.meterUnit = (marks >> 5) & 1;
    }
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    // A set that held something before: a file that does not read leaves it whole.
    ReadingSet set;
    set.count = 3;
    set.records[1].value = 123;
    set.firstDateTime = 1.5;
    const ReadingSet before = set;
    const int lines = static_cast<int>(splitLines(decodeText(bytes)).size());
    bool read = false;
    try {
        const ReadingFileLoad load = readReadingBytes(set, bytes, kName);
        read = true;
        FUZZ_CHECK(set.count >= 0 && set.count <= ReadingSet::kCapacity);
        FUZZ_CHECK(set.count + load.linesNotLoaded == lines);
        FUZZ_CHECK(load.linesNotLoaded == 0 || set.count == ReadingSet::kCapacity);
        checkRoundTrip(set);
    } catch (const GlucalogError &) {
        FUZZ_CHECK(sameSet(set, before));
    }

    try {
        const std::vector<ReadingRecord> records = readReadingRecords(bytes, kName);
        FUZZ_CHECK(read && records.size() == size_t(lines));
        for (int i = 0; i < set.count; ++i)
            FUZZ_CHECK(sameAsFiled(records[size_t(i)], set.records[i]));
        const ReadingFileContent content{kName, records, QString()};
        const ReadingHistory history = mergeReadingFiles({content, content});
        FUZZ_CHECK(history.readings.size() == records.size());
        FUZZ_CHECK(history.files.size() == 2 && history.files[1].added == 0);
    } catch (const GlucalogError &) {
        // Every line is read: one past the set's that does not read fails the whole file.
        FUZZ_CHECK(!read || lines > ReadingSet::kCapacity);
    }

    checkRoundTrip(setOf(data, size));
    return 0;
}
