/*
 * Checks that the reading files of one patient, overlapping or from different meters, merge into
 * one history in time order without counting a shared reading twice. Cases are written as short
 * strings; helpers turn them into records, format those as a file's bytes and read them back, so
 * the merge gets what a real file would give. Merged readings are turned back into strings to
 * compare them. The later tests check periods within a history and then read folders on disk, up
 * to ten years of downloads.
 */
#include "store/ReadingFile.h"
#include "store/ReadingHistory.h"

#include "support/FileBytes.h"
#include "support/MeterDownloads.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace glucalog;

using glucalog::test::writeBytes;

namespace {

// "yyyy-mm-dd HH:MM value [mark]" with B before, A after meal, E eating, C
// control solution, X expired strip.
ReadingRecord reading(const std::string &text)
{
    ReadingRecord r;
    r.takenAt = dt::parseDateTime(QString::fromStdString(text.substr(0, 16))).value_or(-1.0);
    // The value starts at position 17 and runs to the next space, or to the end if there is no
    // mark. In "2026-03-01 08:00 120 B" that space is at 20 and the mark at 21.
    const size_t space = text.find(' ', 17);
    r.value = std::int16_t(std::stoi(text.substr(17, space - 17)));
    const char mark = space == std::string::npos ? ' ' : text.at(space + 1);
    r.beforeMeal = mark == 'B';
    r.afterMeal = mark == 'A';
    r.eating = mark == 'E';
    r.controlSolution = mark == 'C';
    r.expired = mark == 'X';
    return r;
}

// The inverse of reading(), so that readings can be compared as strings. It shows the first mark
// set in the order B, A, E, C, X; a record with two would lose one here, but reading() sets one at
// most.
std::string text(const ReadingRecord &r)
{
    std::string t = dt::format(r.takenAt, QStringLiteral("yyyy-mm-dd HH:MM")).toStdString() + ' '
                    + std::to_string(r.value);
    const char mark = r.beforeMeal ? 'B' : r.afterMeal ? 'A' : r.eating ? 'E' : r.controlSolution ? 'C' : r.expired ? 'X' : 0;
    return mark ? t + ' ' + mark : t;
}

// The bytes of a reading file holding the readings, as the program writes one.
QByteArray fileOf(const std::vector<std::string> &readings)
{
    QByteArray bytes;
    for (const std::string &r : readings)
        bytes += formatReadingLine(reading(r)) + "\r\n";
    return bytes;
}

struct MergeCase
{
    std::string name;
    std::vector<std::vector<std::string>> files; // in the order merged
    std::vector<std::string> merged;
    // For each file, how many readings it brought that the files before it had not already
    // supplied.
    std::vector<int> added;
    int undated = 0;
};

// gtest uses this to name a failing case instead of printing its bytes.
void PrintTo(const MergeCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryMerge : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(HistoryMerge, EachReadingOnceInTimeOrder)
{
    const MergeCase &c = GetParam();
    std::vector<ReadingFileContent> files;
    for (size_t f = 0; f < c.files.size(); ++f) {
        const QString name = QStringLiteral("file%1.csv").arg(f);
        // Through the file's own format, as a history reads it.
        files.push_back({name, readReadingRecords(fileOf(c.files[f]), name), QString()});
    }
    const ReadingHistory history = mergeReadingFiles(files);

    std::vector<std::string> merged;
    for (const ReadingRecord &r : history.readings)
        merged.push_back(text(r));
    EXPECT_EQ(merged, c.merged);
    std::vector<int> added;
    for (const HistoryFile &f : history.files)
        added.push_back(f.added);
    EXPECT_EQ(added, c.added);
    // dated() leaves out the readings at 1899-12-30, so the difference in size is their number.
    EXPECT_EQ(int(history.readings.size() - history.dated().size()), c.undated);
    // sources runs parallel to readings and holds the index of the file each one came from.
    // Counting an index must therefore give that file's added number again.
    ASSERT_EQ(history.sources.size(), history.readings.size());
    for (size_t f = 0; f < history.files.size(); ++f)
        EXPECT_EQ(std::count(history.sources.begin(), history.sources.end(), int(f)), c.added[f]) << f;
}

// Two readings are the same only if time, value and mark all agree. Of a repeated reading the
// history keeps as many as the file with the most: two in the first file and three in the second
// give three, so the second adds one of them and its 09:00 reading, and the third adds none.
// Readings of the same minute stay in the order they were merged, the first file's before the
// second's, so sorting must not reorder equal times.
const MergeCase kMergeCases[] = {
    {"OverlappingDownloads",
     {{"2026-03-01 08:00 120 B", "2026-03-01 12:00 140 A", "2026-03-02 08:00 100 B"},
      {"2026-03-01 12:00 140 A", "2026-03-02 08:00 100 B", "2026-03-03 08:00 90"}},
     {"2026-03-01 08:00 120 B", "2026-03-01 12:00 140 A", "2026-03-02 08:00 100 B", "2026-03-03 08:00 90"},
     {3, 1}},
    {"NewerDownloadFirst",
     {{"2026-03-03 08:00 90", "2026-03-02 08:00 100 B", "2026-03-01 12:00 140 A"},
      {"2026-03-02 08:00 100 B", "2026-03-01 12:00 140 A", "2026-03-01 08:00 120 B"}},
     {"2026-03-01 08:00 120 B", "2026-03-01 12:00 140 A", "2026-03-02 08:00 100 B", "2026-03-03 08:00 90"},
     {3, 1}},
    {"TwoMetersEachAddTheirOwn",
     {{"2026-03-01 08:00 120 B", "2026-03-02 08:00 130 B"}, {"2026-03-01 07:55 118", "2026-03-02 08:00 131 B"}},
     {"2026-03-01 07:55 118", "2026-03-01 08:00 120 B", "2026-03-02 08:00 130 B", "2026-03-02 08:00 131 B"},
     {2, 2}},
    {"TwoMetersAlikeReadingIsOne",
     {{"2026-03-01 08:00 120 B"}, {"2026-03-01 08:00 120 B", "2026-03-01 09:00 99"}},
     {"2026-03-01 08:00 120 B", "2026-03-01 09:00 99"},
     {1, 1}},
    {"ARepeatedReadingOfOneFileStaysAsOftenAsItIsThere",
     {{"2026-03-01 08:00 120", "2026-03-01 08:00 120"},
      {"2026-03-01 08:00 120", "2026-03-01 08:00 120", "2026-03-01 08:00 120", "2026-03-01 09:00 99"},
      {"2026-03-01 08:00 120"}},
     {"2026-03-01 08:00 120", "2026-03-01 08:00 120", "2026-03-01 08:00 120", "2026-03-01 09:00 99"},
     {2, 2, 0}},
    {"MarksMakeReadingsOfTheirOwn",
     {{"2026-03-01 08:00 120 B", "2026-03-01 08:00 120 C", "2026-03-01 08:00 9 E", "2026-03-01 08:00 121"},
      {"2026-03-01 08:00 120 A", "2026-03-01 08:00 120 X", "2026-03-01 08:00 120", "2026-03-01 08:00 121 B",
       "2026-03-01 08:00 120 B", "2026-03-01 08:00 9"}},
     {"2026-03-01 08:00 120 B", "2026-03-01 08:00 120 C", "2026-03-01 08:00 9 E", "2026-03-01 08:00 121",
      "2026-03-01 08:00 120 A", "2026-03-01 08:00 120 X", "2026-03-01 08:00 120", "2026-03-01 08:00 121 B",
      "2026-03-01 08:00 9"},
     {4, 5}},
    {"ImpossibleDatesComeFirstAndInNoPeriod",
     {{"1899-12-30 00:00 120", "2026-03-01 08:00 100"},
      {"1899-12-30 00:00 120", "1899-12-30 00:00 95", "2026-03-01 08:00 100"}},
     {"1899-12-30 00:00 120", "1899-12-30 00:00 95", "2026-03-01 08:00 100"},
     {2, 1},
     2},
    // The meter's clock shows 02:30 twice the night the clocks go back.
    {"ClocksGoBack",
     {{"2026-10-25 02:30 110", "2026-10-25 02:30 140", "2026-10-25 02:45 150"},
      {"2026-10-25 02:30 110", "2026-10-25 02:30 140", "2026-10-25 02:45 150", "2026-10-25 03:10 120"}},
     {"2026-10-25 02:30 110", "2026-10-25 02:30 140", "2026-10-25 02:45 150", "2026-10-25 03:10 120"},
     {3, 1}},
    // 02:30 does not exist the night they go forward; a meter not yet set forward shows it.
    {"ClocksGoForward",
     {{"2026-03-29 01:55 100", "2026-03-29 02:30 110", "2026-03-29 03:05 120"},
      {"2026-03-29 02:30 110", "2026-03-29 03:05 120", "2026-03-29 03:40 130"}},
     {"2026-03-29 01:55 100", "2026-03-29 02:30 110", "2026-03-29 03:05 120", "2026-03-29 03:40 130"},
     {3, 1}},
};

// gtest builds the test names from these, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryMerge, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase> &info) { return info.param.name; });

TEST(ReadingHistory, APeriodIsTheWholeDaysOfDatedReadings)
{
    // Readings stand on both sides of each midnight around 29 March, at 23:59 and 00:00, so a
    // limit that is off by a minute would gain or lose one.
    const std::vector<std::string> readings = {"1899-12-30 00:00 120", "2026-03-28 23:59 80", "2026-03-29 00:00 100",
                                               "2026-03-29 02:30 110", "2026-03-29 23:59 120", "2026-03-30 00:00 130"};
    const ReadingHistory history = mergeReadingFiles({{"a.csv", readReadingRecords(fileOf(readings), "a.csv"), {}}});
    const auto texts = [](Readings part) {
        std::vector<std::string> t;
        for (const ReadingRecord &r : part)
            t.push_back(text(r));
        return t;
    };
    // The time of day of either end plays no part.
    const Readings day = history.within(*dt::parseDateTime("2026-03-29 13:00"), *dt::parseDateTime("2026-03-29 01:00"));
    EXPECT_EQ(texts(day), (std::vector<std::string>{"2026-03-29 00:00 100", "2026-03-29 02:30 110", "2026-03-29 23:59 120"}));
    // The index counts from the start of all readings, undated included: 1899-12-30 is 0 and 28
    // March 23:59 is 1, so the day begins at 2.
    EXPECT_EQ(history.indexOf(day), 2u);
    // Even a period that starts on 1899-12-30 leaves the undated reading out, so five of the six
    // remain.
    EXPECT_EQ(history.within(*dt::encode(1899, 12, 30), *dt::encode(2030, 1, 1)).size(), 5u);
    EXPECT_TRUE(history.within(*dt::encode(2026, 4, 1), *dt::encode(2026, 4, 30)).empty());
    EXPECT_EQ(text(history.dated().front()), "2026-03-28 23:59 80");
}

// The patient's folder: the reading files in any case of ".csv", by name; a
// file that does not read is told and adds nothing; a history is not bound to
// a reading set's 500.
TEST(ReadingHistory, AFolderGivesItsReadingFilesByName)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    std::vector<std::string> many;
    // The readings are three hours apart, an eighth of a day. 2026-03-15 21:00 is the one at i =
    // 591: 73 whole days of 8, plus 7.
    for (int i = 0; i < 600; ++i)
        many.push_back(dt::format(*dt::encode(2026, 1, 1) + i / 8.0, QStringLiteral("yyyy-mm-dd HH:MM")).toStdString()
                       + " 100");
    writeBytes(folder + "/20260101_20260315.csv", fileOf(many));
    // The first of these readings is in the big file too, with the same time and value and no
    // mark, so this file adds only the second.
    writeBytes(folder + "/20260310_20260320.CSV", fileOf({"2026-03-15 21:00 100", "2026-03-20 08:00 140"}));
    writeBytes(folder + "/broken.csv", "2026-03-21 08:00,   abc,       ,                   \r\n");
    // A download of only readings whose meter sent impossible dates is named so.
    writeBytes(folder + "/18991230_18991230.csv", fileOf({"1899-12-30 00:00 130"}));
    // Its line would read well, but the extension keeps it out. The folder old.csv below has the
    // extension and is kept out because it is not a file.
    writeBytes(folder + "/notes.txt", fileOf({"2026-03-22 08:00 100"}));
    ASSERT_TRUE(QDir().mkpath(folder + "/old.csv"));

    const ReadingHistory history = readReadingHistory(folder);
    ASSERT_EQ(history.files.size(), 4u);
    EXPECT_EQ(history.files[0].path, folder + "/18991230_18991230.csv");
    EXPECT_EQ(history.files[0].added, 1);
    EXPECT_EQ(history.files[1].path, folder + "/20260101_20260315.csv");
    EXPECT_EQ(history.files[1].readings, 600);
    EXPECT_EQ(history.files[1].added, 600);
    EXPECT_EQ(history.files[2].path, folder + "/20260310_20260320.CSV");
    EXPECT_EQ(history.files[2].added, 1); // 2026-03-15 21:00 is the big file's last
    // A broken file stays in the list with its error and does not stop the others, so a caller has
    // to look at error to learn that readings may be lacking.
    EXPECT_EQ(history.files[3].added, 0);
    EXPECT_TRUE(history.files[3].error.contains(QStringLiteral("line 1"))) << history.files[3].error.toStdString();
    EXPECT_TRUE(history.files[1].error.isEmpty());
    // 1 + 600 + 1 + 0 readings were added; dated() has one fewer, the undated one.
    EXPECT_EQ(history.readings.size(), 602u);
    EXPECT_EQ(history.dated().size(), 601u);

    // A missing folder and an empty path give an empty history, not an exception.
    EXPECT_TRUE(readReadingHistory(folder + "/missing").files.empty());
    EXPECT_TRUE(readReadingHistory(QString()).files.empty());
}

// Ten years of eight readings a day, downloaded every 30 days as the meter's
// newest 500: each reading measured is in the history once, in time order.
TEST(ReadingHistory, TenYearsOfOverlappingDownloads)
{
    QTemporaryDir dir;
    // 3653 days from 1 January 2016 end on 31 December 2025, counting three leap days. Thirty days
    // bring 240 new readings, fewer than the 500 a download holds, so none is lost between two
    // downloads and neighbouring files overlap.
    const test::MeterDownloads meter = test::meterDownloads(*dt::encode(2016, 1, 1), 3653, 8, 30);
    test::writeDownloads(meter, dir.path());
    const ReadingHistory history = readReadingHistory(dir.path());

    EXPECT_EQ(history.files.size(), meter.downloads.size());
    ASSERT_EQ(history.readings.size(), meter.measured.size());
    EXPECT_EQ(history.readings.size(), 3653u * 8);
    // Stops at the first difference, since one reading too many or too few would shift all that
    // follow and report thousands. The size check above keeps the index within both lists.
    for (size_t i = 0; i < history.readings.size(); ++i) {
        if (text(history.readings[i]) != text(meter.measured[i])) {
            ADD_FAILURE() << "reading " << i << ": " << text(history.readings[i]) << " for " << text(meter.measured[i]);
            break;
        }
    }
    // The numbers added must sum to the size of the history, so that no reading is credited to two
    // files or to none.
    const int added = std::accumulate(history.files.begin(), history.files.end(), 0,
                                      [](int n, const HistoryFile &f) { return n + f.added; });
    EXPECT_EQ(added, int(history.readings.size()));
    // Nothing was merged before the first file, so all its readings are new.
    EXPECT_EQ(history.files.front().added, history.files.front().readings);
    // The last month must be complete, its final day included: 31 days of eight readings are 248.
    EXPECT_EQ(history.within(*dt::encode(2025, 12, 1), *dt::encode(2025, 12, 31)).size(), 31u * 8);
}

} // namespace
