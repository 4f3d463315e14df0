/*
 * Checks how readings become text files and come back: the line format, the file name taken from
 * the readings' dates, loading, and saving under a patient's folder. The tests build a ReadingSet
 * by hand or from bytes, pass it through the formatting, writing and reading functions, and
 * compare the bytes, the names or the set that results. A fixed present moment is passed wherever
 * a name or span depends on today, so results do not shift with the clock. The later tests cover
 * what a save does with files already in the folder, first in sequence, then from two threads at
 * once.
 */
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "store/ReadingSet.h"
#include "store/SafeSave.h"
#include "store/TextTable.h"

#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

using namespace glucalog;

using glucalog::test::fileBytes;
using glucalog::test::writeBytes;

namespace {

// Leaves every mark at its default, so a test sets just the marks it is about. The parts must form
// a real date, since the result of encode is dereferenced without a check.
ReadingRecord reading(int y, int mo, int d, int h, int mi, int value)
{
    ReadingRecord r;
    r.takenAt = *dt::encode(y, mo, d, h, mi);
    r.value = static_cast<std::int16_t>(value);
    return r;
}


// The present moment for every save and name. Readings of 1 to 15 March 2009 lie before it and so
// set the start of a file name themselves; a test that needs today to come first uses later
// readings.
const DateTime kSavedOn = *dt::encode(2009, 3, 20, 10, 0);

} // namespace

// The one Hi/Lo rule that the logbook, charts, report, exports and the meter
// decoding share: the edges are where a wrong comparison shows.
TEST(ReadingRecord, HiAndLoLieBeyondTenAndSixHundred)
{
    // Both limits belong to the measured range: 10 and 600 are held as they are. Anything below is
    // held as 9 and anything above as 601, so -1 becomes 9, and 32767, the largest 16-bit value,
    // becomes 601.
    struct Case { int mgdl; GlucoseRange range; int held; const char *text; };
    const Case cases[] = {
        {-1, GlucoseRange::Lo, 9, "Lo"},        {9, GlucoseRange::Lo, 9, "Lo"},
        {10, GlucoseRange::Measured, 10, ""},   {600, GlucoseRange::Measured, 600, ""},
        {601, GlucoseRange::Hi, 601, "Hi"},     {32767, GlucoseRange::Hi, 601, "Hi"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(glucoseRange(c.mgdl), c.range) << c.mgdl;
        EXPECT_EQ(heldGlucose(c.mgdl), c.held) << c.mgdl;
        EXPECT_EQ(glucoseRangeText(c.mgdl), QString::fromLatin1(c.text)) << c.mgdl;
    }
}

TEST(ReadingFile, LinesAreFixedColumnsWithOneMealAndOneNoteWord)
{
    ReadingRecord r = reading(2009, 3, 15, 14, 30, 123);
    r.afterMeal = 1;
    // An empty note is still written as 18 blanks, so the line keeps its full width.
    EXPECT_EQ(formatReadingLine(r), QByteArray("2009-03-15 14:30,   123,  AFTER, ") + QByteArray(18, ' '));

    struct Case { int value; bool after, before, eating, control, expired; const char *tail; };
    // A record may carry several marks, but a line has room for one meal word and one note. After
    // wins over before and expired wins over control solution, so the other mark is lost in the
    // file.
    const Case cases[] = {
        {9, false, false, false, false, false, "    9,       ,                   "},
        {601, false, false, false, false, false, "  601,       ,                   "},
        {123, true, true, false, false, false, "  123,  AFTER,                   "},
        {123, false, true, false, false, false, "  123, BEFORE,                   "},
        {9, true, false, true, false, false, "    9, Eating,                   "},
        {80, false, false, false, true, false, "   80,       ,   Control Solution"},
        {80, false, false, false, true, true, "   80,       ,            Expired"},
    };
    for (const Case &c : cases) {
        ReadingRecord rec = reading(2009, 3, 15, 8, 5, c.value);
        rec.afterMeal = c.after;
        rec.beforeMeal = c.before;
        rec.eating = c.eating;
        rec.controlSolution = c.control;
        rec.expired = c.expired;
        const QByteArray line = formatReadingLine(rec);
        // 16 characters for date and time, 5 for the value, 7 for the meal and 19 for the note,
        // plus three commas and the blank after the first one, make 51.
        EXPECT_EQ(line.size(), 51);
        EXPECT_EQ(line, QByteArray("2009-03-15 08:05, ") + c.tail);
    }
}

TEST(ReadingFile, NameRunsFromTheEarlierOfTodayAndFirstReadingToTheLastReading)
{
    ReadingSet set;
    // The records are out of time order, so the name has to come from a search through all of
    // them, not from the first and last record.
    set.records[0] = reading(2009, 3, 15, 21, 10, 100);
    set.records[1] = reading(2009, 3, 1, 8, 0, 100);
    set.count = 2;
    EXPECT_EQ(readingFileName(set, kSavedOn), "20090301_20090315.csv");

    // A meter clock set ahead: the present day comes first.
    set.records[0] = reading(2009, 3, 25, 8, 0, 100);
    set.records[1] = reading(2009, 4, 1, 8, 0, 100);
    EXPECT_EQ(readingFileName(set, kSavedOn), "20090320_20090401.csv");

    // Without readings the start falls back to the saving day and the end to the zero date,
    // 1899-12-30.
    set.count = 0;
    EXPECT_EQ(readingFileName(set, kSavedOn), "20090320_18991230.csv");
}

// Readings a meter sent with an impossible date are stored at 1899-12-30; they
// stay in the file but name neither the file nor the set's period.
struct UndatedCase
{
    const char *name;
    std::vector<const char *> takenAt; // "yyyy-mm-dd HH:MM", one line each
    const char *fileName;
    const char *first; // the span the save computes; nullptr: none
    const char *last;
};

class UndatedReadings : public ::testing::TestWithParam<UndatedCase>
{
};

TEST_P(UndatedReadings, NameNeitherTheFileNorThePeriod)
{
    const UndatedCase &c = GetParam();
    QByteArray bytes;
    // The file is built with the formatter itself, so reading it and formatting it again must give
    // the same bytes. That holds only if undated lines keep their time of day too, such as 14:00.
    for (const char *t : c.takenAt) {
        ReadingRecord r;
        r.takenAt = *dt::parseDateTime(QString::fromLatin1(t));
        r.value = 601;
        bytes += formatReadingLine(r) + "\r\n";
    }
    ReadingSet set;
    readReadingBytes(set, bytes, QStringLiteral("r.csv"));
    ASSERT_EQ(set.count, int(c.takenAt.size()));
    // The day alone decides: 1899-12-30 14:00 is above zero as a number and still counts as
    // undated, so comparing takenAt with 0 would not do.
    for (int i = 0; i < set.count; ++i)
        EXPECT_EQ(hasValidDate(set.records[size_t(i)]), !QByteArray(c.takenAt[size_t(i)]).startsWith("1899-12-30")) << i;
    // Kept as they are, line for line.
    EXPECT_EQ(formatReadingFile(set), bytes);

    EXPECT_EQ(readingFileName(set, kSavedOn), QLatin1String(c.fileName));
    // Loaded, the span runs from the earliest to the latest dated line.
    std::vector<DateTime> dated;
    // Works out the expected span from the case's own strings, apart from the code under test.
    for (const char *t : c.takenAt)
        if (!QByteArray(t).startsWith("1899-12-30"))
            dated.push_back(*dt::parseDateTime(QString::fromLatin1(t)));
    EXPECT_EQ(set.hasPeriod(), !dated.empty());
    if (!dated.empty()) {
        EXPECT_DOUBLE_EQ(set.firstDateTime, *std::min_element(dated.begin(), dated.end()));
        EXPECT_DOUBLE_EQ(set.lastDateTime, *std::max_element(dated.begin(), dated.end()));
    }
    // As the logbook fill and the save compute it.
    set.recomputeFirstLast(kSavedOn);
    // This span takes in the present moment, unlike the one after loading. With 2255-03-02 as the
    // one dated line, the loaded span starts and ends there, while here the start moves back to
    // 2009-03-20 10:00. Undated readings alone give no period either way.
    EXPECT_EQ(set.hasPeriod(), c.first != nullptr);
    if (c.first) {
        EXPECT_DOUBLE_EQ(set.firstDateTime, *dt::parseDateTime(QString::fromLatin1(c.first)));
        EXPECT_DOUBLE_EQ(set.lastDateTime, *dt::parseDateTime(QString::fromLatin1(c.last)));
    }
}

// An undated line comes first, between dated ones and last, so a search that takes its starting
// value from one end of the set would be caught. Undated lines alone give the same file name as an
// empty set.
INSTANTIATE_TEST_SUITE_P(
    ImpossibleMeterDates, UndatedReadings,
    ::testing::Values(
        UndatedCase{"UndatedFirst", {"1899-12-30 00:00", "2009-03-01 08:00", "2009-03-15 21:10"}, "20090301_20090315.csv",
                    "2009-03-01 08:00", "2009-03-15 21:10"},
        UndatedCase{"UndatedAmongAndLast",
                    {"2009-03-15 21:10", "1899-12-30 14:00", "2009-03-01 08:00", "1899-12-30 00:00"},
                    "20090301_20090315.csv", "2009-03-01 08:00", "2009-03-15 21:10"},
        // A meter clock far ahead is a date all the same.
        UndatedCase{"BesideAFarFutureDate", {"1899-12-30 00:00", "2255-03-02 08:00"}, "20090320_22550302.csv",
                    "2009-03-20 10:00", "2255-03-02 08:00"},
        UndatedCase{"OnlyUndated", {"1899-12-30 00:00", "1899-12-30 00:00"}, "20090320_18991230.csv", nullptr,
                    nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadingFile, WriteThenReadKeepsEveryReadingItCanHold)
{
    QTemporaryDir dir;
    ReadingSet set;
    set.records[0] = reading(2009, 3, 15, 14, 30, 123);
    set.records[0].afterMeal = 1;
    set.records[0].beforeMeal = 1; // a line holds one meal word
    // 9 and 601 are the held forms of Lo and Hi. They go through the file as plain numbers and
    // must come back unchanged.
    set.records[1] = reading(2009, 3, 1, 8, 0, 9);
    set.records[1].eating = 1;
    set.records[2] = reading(2009, 3, 10, 23, 59, 601);
    set.records[2].controlSolution = 1;
    set.records[3] = reading(2009, 3, 11, 0, 0, 55);
    set.records[3].expired = 1;
    set.count = 4;

    // Only the folder of the given path is used; its file name is dropped in favour of the one
    // made from the dates. A caller must go on with the returned path.
    const QString written = writeReadingFile(set, dir.filePath("ignored name.CSV"), kSavedOn);
    EXPECT_EQ(written, dir.filePath("20090301_20090315.csv"));
    const QByteArray bytes = fileBytes(written);
    // 51 characters and a two-byte line end make 53 bytes a line. There is no header, and the last
    // line is ended like the others.
    EXPECT_EQ(bytes.size(), 4 * 53);
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    ReadingSet back;
    // A line has no column for the unit, so loading has to leave the one already in the record.
    back.records[0].meterUnit = 1;
    back.records[7].value = 77; // beyond the loaded count: left alone
    const ReadingFileLoad load = readReadingFile(back, written);
    EXPECT_EQ(load.linesNotLoaded, 0);
    ASSERT_EQ(back.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(back.records[i].takenAt, set.records[i].takenAt) << i;
        EXPECT_EQ(back.records[i].value, set.records[i].value) << i;
        EXPECT_EQ(back.records[i].eating, set.records[i].eating) << i;
        EXPECT_EQ(back.records[i].controlSolution, set.records[i].controlSolution) << i;
        EXPECT_EQ(back.records[i].expired, set.records[i].expired) << i;
    }
    // Record 0 went out with both meal marks and comes back with after alone, which is why the
    // loop does not compare the meal marks.
    EXPECT_TRUE(back.records[0].afterMeal);
    EXPECT_FALSE(back.records[0].beforeMeal);
    EXPECT_EQ(back.records[0].meterUnit, 1);
    EXPECT_EQ(back.records[7].value, 77);
    // The span goes by time, not by position: record 1 holds the earliest reading and record 0 the
    // latest.
    EXPECT_DOUBLE_EQ(back.firstDateTime, set.records[1].takenAt);
    EXPECT_DOUBLE_EQ(back.lastDateTime, set.records[0].takenAt);
}

TEST(ReadingFile, ReadAcceptsAnyLineEndAndCaseOfExtension)
{
    QTemporaryDir dir;
    // The lines end in a line feed, a lone carriage return and nothing at all. Splitting only at
    // the pair of both would run the three together.
    writeBytes(dir.filePath("20090301_20090302.CSV"),
               "2009-03-01 08:00,   100,       ,                   \n"
               "2009-03-02 09:15,    90, BEFORE,                   \r"
               "2009-03-02 10:00,    95,       ,            Expired");
    ReadingSet set;
    // The file on disk ends in .CSV and is asked for as .csv, so on a file system that tells case
    // apart the reader has to look for the other spelling.
    readReadingFile(set, dir.filePath("20090301_20090302.csv"));
    ASSERT_EQ(set.count, 3);
    EXPECT_TRUE(set.records[1].beforeMeal);
    EXPECT_TRUE(set.records[2].expired);
}

TEST(ReadingFile, MalformedFileReplacesNothingAndNamesTheLine)
{
    QTemporaryDir dir;
    // A name that looks like placeholders is named as it stands.
    const QString path = dir.filePath("bad%1.csv");
    // Each bad line follows a good one, so a reader that stored records as it went would have
    // replaced record 0 before failing. An empty line counts as malformed, though the line end
    // that closes the last line does not start another one.
    for (const char *bad : {"2009-13-02 09:15,    90,       ,                   ",
                            "2009-03-02 09:15,   abc,       ,                   ",
                            // The field holds minutes: seconds would be lost at the next save.
                            "2009-3-2 9:15:30,    90,       ,                   ",
                            "",
                            "garbage"}) {
        writeBytes(path, QByteArray("2009-03-01 08:00,   100,       ,                   \r\n") + bad + "\r\n");
        ReadingSet set;
        // The value 42 and the start 1.0 come from no line of the file, so any change made by the
        // failed load shows.
        set.records[0] = reading(2000, 1, 1, 0, 0, 42);
        set.count = 1;
        set.firstDateTime = 1.0;
        try {
            readReadingFile(set, path);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const GlucalogError &e) {
            EXPECT_TRUE(e.message().contains("bad%1.csv")) << e.what();
            EXPECT_TRUE(e.message().contains("line 2")) << e.what();
        }
        EXPECT_EQ(set.count, 1);
        EXPECT_EQ(set.records[0].value, 42);
        EXPECT_DOUBLE_EQ(set.firstDateTime, 1.0);
    }
}

TEST(ReadingFile, EmptyFileAndEmptyPath)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("empty.csv"), "");
    ReadingSet set;
    set.count = 5;
    set.records[0].value = 123;
    set.firstDateTime = 3.0;
    set.lastDateTime = 4.0;
    // Nothing of the readings before stays: not their dates, not their records.
    readReadingFile(set, dir.filePath("empty.csv"));
    EXPECT_EQ(set.count, 0);
    EXPECT_DOUBLE_EQ(set.firstDateTime, 0.0);
    EXPECT_DOUBLE_EQ(set.lastDateTime, 0.0);
    EXPECT_EQ(set.records[0].value, 0);

    // An empty path is no error: reading leaves the set as it is and writing returns an empty
    // path. A missing file throws, and an empty file clears the set.
    set.count = 5;
    readReadingFile(set, QString());
    EXPECT_EQ(set.count, 5);
    EXPECT_TRUE(writeReadingFile(set, QString(), kSavedOn).isEmpty());
    EXPECT_THROW(readReadingFile(set, dir.filePath("missing.csv")), GlucalogError);
}

TEST(ReadingFile, LongFileLoadsTheFirst500AndCountsTheRest)
{
    QTemporaryDir dir;
    QByteArray bytes;
    // The readings are an hour apart, as i / 1440.0 * 60 is i / 24 of a day. Values run from 10 to
    // 512, so each line is known by its value and record 499 must hold 10 + 499 = 509.
    for (int i = 0; i < 503; ++i) {
        ReadingRecord r = reading(2009, 1, 1, 0, 0, 10 + i);
        r.takenAt += i / 1440.0 * 60;
        bytes += formatReadingLine(r) + "\r\n";
    }
    writeBytes(dir.filePath("long.csv"), bytes);
    ReadingSet set;
    const ReadingFileLoad load = readReadingFile(set, dir.filePath("long.csv"));
    EXPECT_EQ(set.count, 500);
    EXPECT_EQ(set.records[499].value, 509);
    EXPECT_EQ(load.linesNotLoaded, 3);
    // The message is empty when every line was loaded, so a caller can tell from it whether there
    // is anything to report.
    EXPECT_TRUE(linesNotLoadedMessage(load).contains("3"));
    EXPECT_TRUE(linesNotLoadedMessage(ReadingFileLoad{}).isEmpty());
}

TEST(ReadingFile, SaveForPatientBuildsTheFolderAndReturnsTheFileWritten)
{
    QTemporaryDir dir;
    TextTable texts;
    ReadingSet set;
    set.records[0] = reading(2009, 3, 1, 8, 0, 100);
    set.records[1] = reading(2009, 3, 15, 21, 10, 100);
    set.count = 2;

    const QString expected = dir.filePath("1234-5678-9012-3456_Ann Lee/20090301_20090315.csv");
    // With or without a closing slash, the folder must lead to one file. The second save finds the
    // file of the first, holds every reading in it and so replaces it under the same name.
    for (const QString &folder : {dir.path(), dir.path() + "/"}) {
        const QString path = saveReadingSetForPatient(set, "1234-5678-9012-3456", "Ann Lee", folder,
                                                      texts, kSavedOn, true);
        EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(expected));
        EXPECT_TRUE(QFile::exists(expected));
    }
    // The save stores the span in the set it is given, so the caller's set changes.
    EXPECT_DOUBLE_EQ(set.firstDateTime, set.records[0].takenAt);
    EXPECT_DOUBLE_EQ(set.lastDateTime, set.records[1].takenAt);

    set.count = 0;
    saveReadingSetForPatient(set, "1234-5678-9012-3456", "Ann Lee", dir.path(), texts, kSavedOn, true);
    // An empty set gets its start at the saving moment and its end 36500 days earlier. With the
    // end before the start, the two must not be taken for a real span.
    EXPECT_DOUBLE_EQ(set.firstDateTime, kSavedOn);
    EXPECT_DOUBLE_EQ(set.lastDateTime, kSavedOn - 36500.0);
}

// A save killed before its rename leaves a temporary; the name follows the
// readings, so the next download's file may have another name. Its stale
// temporaries go; the user's files beside them stay, whatever their names.
TEST(ReadingFile, SaveRemovesTheStaleTemporariesOfAnyReadingFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("1234-5678-9012-3456_Ann Lee");
    ASSERT_TRUE(QDir().mkpath(folder));
    // One temporary belongs to a reading file of another period and one to pat.Inf, so the cleanup
    // has to go by the form of temporary names, not by the file about to be written.
    const QStringList stale{QString::fromUtf8(saveTemporaryName("20090201_20090210.csv")),
                            QString::fromUtf8(saveTemporaryName("pat.Inf"))};
    // Two of these end in six characters much like a temporary's. A loose pattern would delete
    // them.
    const QStringList others{"20090201_20090210.csv", "20090201_20090210.csv.Xy12Zw", "20090301_20090315.D24.Ab12Cd",
                             "pat.Inf"};
    for (const QString &name : stale + others) {
        writeBytes(folder + "/" + name, "left over");
        // The user's files are aged past the limit as well, so age alone cannot be why they stay.
        test::ageFile(folder + "/" + name, kStaleTemporaryAge + 60);
    }
    ReadingSet set;
    set.records[0] = reading(2009, 3, 1, 8, 0, 100);
    set.records[1] = reading(2009, 3, 15, 21, 10, 100);
    set.count = 2;

    saveReadingSetForPatient(set, "1234-5678-9012-3456", "Ann Lee", dir.path(), TextTable(), kSavedOn, true);

    QStringList expected = others + QStringList{"20090301_20090315.csv"};
    expected.sort();
    // Hidden files are listed too, so a leftover would show even with a leading dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST(ReadingFile, SaveForPatientRefusesAndWritesNothing)
{
    QTemporaryDir dir;
    // The language file gets a folder of its own, because the save folder must be empty for the
    // check after the refusals.
    QTemporaryDir langDir;
    // Each line of this language file names its own index, so a message shows which texts it was
    // built from. The line for a missing save folder also has a %1, where the path goes.
    writeBytes(langDir.filePath("lines.lng"), [] {
        QByteArray b;
        for (int i = 0; i <= TextLine::LastUsed; ++i)
            b += "line " + QByteArray::number(i) + (i == TextLine::SaveFolderNotFound ? " %1" : "") + "\r\n";
        return b;
    }());
    TextTable texts;
    texts.loadFile(langDir.filePath("lines.lng"));
    ReadingSet set;
    set.count = 0;

    struct Case { QString id, name, folder, message; };
    // A name with slashes, such as ../../etc, would no longer give one folder directly under the
    // save folder. It is refused, not altered, so the user learns of it.
    const Case cases[] = {
        {"", "Ann", dir.path(), "Patient ID or Name is not found or missing."},
        {"1234-5678-9012-3456", "", dir.path(), "Patient ID or Name is not found or missing."},
        {"1234-5678-9012-3456", "Ann", "", "line 175"},
        // The save folder must be there (a network drive may not be connected): it is named.
        {"1234-5678-9012-3456", "Ann", dir.filePath("missing"),
         "line 166\nline " + QString::number(TextLine::SaveFolderNotFound) + " " + dir.filePath("missing")},
        {"1234-5678-9012-3456", "../../etc", dir.path(), "cannot be used as a folder name"},
        {"..", "x", dir.path(), "cannot be used as a folder name"},
        {"1234", "a\nb", dir.path(), "cannot be used as a folder name"},
    };
    for (const Case &c : cases) {
        try {
            saveReadingSetForPatient(set, c.id, c.name, c.folder, texts, kSavedOn, true);
            ADD_FAILURE() << "saved for " << c.name.toStdString();
        } catch (const GlucalogError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
        }
    }
    // A refused save must leave nothing behind: no empty patient folder, and no save folder made
    // in place of the missing one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A patient folder that cannot be made is named, with the reason.
    writeBytes(dir.filePath("1234-5678-9012-3456_Ann"), "in the way");
    // A file of the same name blocks the patient folder. The message is compared whole, and its
    // last part is taken from strerror so that the system's own wording matches.
    try {
        saveReadingSetForPatient(set, "1234-5678-9012-3456", "Ann", dir.path(), texts, kSavedOn, true);
        ADD_FAILURE() << "saved";
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), "line 166\n\"" + dir.filePath("1234-5678-9012-3456_Ann") + "\": "
                                   + QString::fromLocal8Bit(std::strerror(EEXIST)));
    }
}

namespace {

// Readings of one week, 1 to 7 March 2009, as a meter holds them.
struct WeekReading
{
    int day, hour, value;
    bool afterMeal = false;
};

// Stores the readings in the order given, each at the full hour. The span fields are not filled
// in, so a write has to find the period from the records.
ReadingSet week(std::initializer_list<WeekReading> readings)
{
    ReadingSet set;
    for (const WeekReading &w : readings) {
        ReadingRecord r = reading(2009, 3, w.day, w.hour, 0, w.value);
        r.afterMeal = w.afterMeal;
        set.records[size_t(set.count++)] = r;
    }
    return set;
}

// Runs from 1 to 7 March, as do the other sets in the cases below, so all of them want the name
// 20090301_20090307.csv.
const ReadingSet kFirstMeter = week({{1, 8, 100}, {4, 12, 140}, {7, 20, 180}});

struct ReplaceCase
{
    const char *name;
    std::vector<ReadingSet> before; // saved first, in order
    ReadingSet next;
    const char *written;            // the file the next save writes
    int files;                      // reading files in the folder afterwards
};

// gtest calls this to show the parameter; without it a failure would print the struct as bytes.
void PrintTo(const ReplaceCase &c, std::ostream *os) { *os << c.name; }

class ReadingFileReplace : public ::testing::TestWithParam<ReplaceCase>
{
};

} // namespace

// A save replaces a file of its name only when it holds every reading of it;
// any other file of the period stays as it was, and the set gets a name of its own.
TEST_P(ReadingFileReplace, KeepsEveryEarlierReading)
{
    const ReplaceCase &c = GetParam();
    QTemporaryDir dir;
    // Each earlier file with the bytes it was written with, to compare after the next save.
    std::vector<std::pair<QString, QByteArray>> kept;
    for (const ReadingSet &set : c.before)
        kept.emplace_back(writeReadingFile(set, dir.filePath("x.csv"), kSavedOn), formatReadingFile(set));

    const QString written = writeReadingFile(c.next, dir.filePath("x.csv"), kSavedOn);

    EXPECT_EQ(written, dir.filePath(QLatin1String(c.written)));
    EXPECT_EQ(fileBytes(written), formatReadingFile(c.next));
    EXPECT_EQ(isSecondReadingFile(written), QString::fromLatin1(c.written) != "20090301_20090307.csv");
    for (const auto &[file, content] : kept) {
        // A path that the next save returned has been replaced, so its old bytes are no longer
        // expected.
        if (file != written) {
            EXPECT_EQ(fileBytes(file), content) << file.toStdString();
        }
    }
    // Hidden files count as well, so a lock or temporary left in the folder breaks the number.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.files)
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
}

// A file is replaced only if the new set has each of its lines at least as often. One reading more
// is fine; a missing 4 March, 101 for 100, an added meal mark, or one copy of a reading the file
// has twice is not. Names are tried in turn: the second meter's later download passes over the
// plain name, whose readings it lacks, and replaces _2, which it holds in full.
INSTANTIATE_TEST_SUITE_P(
    SamePeriod, ReadingFileReplace,
    ::testing::Values(
        ReplaceCase{"SameMeterAgain", {kFirstMeter}, kFirstMeter, "20090301_20090307.csv", 1},
        ReplaceCase{"SameMeterWithMoreReadings", {kFirstMeter},
                    week({{1, 8, 100}, {2, 9, 120}, {4, 12, 140}, {7, 20, 180}}), "20090301_20090307.csv", 1},
        ReplaceCase{"ReadingDeletedOnTheMeter", {kFirstMeter}, week({{1, 8, 100}, {7, 20, 180}}),
                    "20090301_20090307_2.csv", 2},
        ReplaceCase{"SecondMeterOfThePatient", {kFirstMeter}, week({{1, 9, 95}, {7, 21, 210}}),
                    "20090301_20090307_2.csv", 2},
        ReplaceCase{"SameTimeOtherValue", {kFirstMeter}, week({{1, 8, 101}, {4, 12, 140}, {7, 20, 180}}),
                    "20090301_20090307_2.csv", 2},
        ReplaceCase{"SameTimeOtherMark", {kFirstMeter},
                    week({{1, 8, 100, true}, {4, 12, 140}, {7, 20, 180}}), "20090301_20090307_2.csv", 2},
        ReplaceCase{"AReadingTwiceInTheFile", {week({{1, 8, 100}, {1, 8, 100}, {7, 20, 180}})},
                    week({{1, 8, 100}, {7, 20, 180}}), "20090301_20090307_2.csv", 2},
        ReplaceCase{"ThirdSetOfThePeriod", {kFirstMeter, week({{1, 9, 95}, {7, 21, 210}})},
                    week({{1, 10, 300}, {7, 22, 90}}), "20090301_20090307_3.csv", 3},
        ReplaceCase{"SecondMeterAgain", {kFirstMeter, week({{1, 9, 95}, {7, 21, 210}})},
                    week({{1, 9, 95}, {3, 9, 99}, {7, 21, 210}}), "20090301_20090307_2.csv", 2}),
    [](const auto &info) { return std::string(info.param.name); });

// What is at the name but cannot be read as readings is kept too.
TEST(ReadingFile, AFileThatDoesNotReadIsKept)
{
    QTemporaryDir dir;
    // The plain name holds no readings and _2 is taken by a folder. Neither can be matched against
    // the new set, so both are passed over and the set goes to _3.
    writeBytes(dir.filePath("20090301_20090307.csv"), "not a reading\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("20090301_20090307_2.csv"));

    const QString written = writeReadingFile(kFirstMeter, dir.filePath("x.csv"), kSavedOn);

    EXPECT_EQ(written, dir.filePath("20090301_20090307_3.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("20090301_20090307.csv")), "not a reading\r\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("20090301_20090307_2.csv")).isDir());
}

TEST(ReadingFile, SecondFileNames)
{
    // The number may have several digits, and the case of .csv does not matter.
    for (const char *name : {"20090301_20090307_2.csv", "/data/P_Ann/20090301_20090307_12.CSV"})
        EXPECT_TRUE(isSecondReadingFile(QLatin1String(name))) << name;
    // Only the file name counts, so the digits in P_1_2 are not taken for a number. The pattern
    // must fit the whole name, with nothing before the dates or after .csv.
    for (const char *name : {"20090301_20090307.csv", "/data/P_1_2/20090301_20090307.csv", "20090301_20090307_.csv",
                             "20090301_20090307_2.csv.txt", "x_20090301_20090307_2.csv", ""})
        EXPECT_FALSE(isSecondReadingFile(QLatin1String(name))) << name;
}

// Two saves of one period at once, as two download stations on one shared
// folder make them: both sets are on disk afterwards, each whole, and the lock is gone.
TEST(ReadingFile, TwoSavesOfOnePeriodAtOnceKeepBothSets)
{
    // Neither set holds the other's readings and both cover 1 to 7 March, so whichever save comes
    // second must take another name.
    const ReadingSet first = week({{1, 8, 100}, {7, 20, 180}});
    const ReadingSet second = week({{1, 9, 95}, {7, 21, 210}});
    // In a single round the saves may happen to run one after the other, so the race is tried 40
    // times, each in a new folder.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        std::atomic<int> ready{0};
        QString paths[2];
        // Each thread counts itself in and spins until both are there, so the saves start close
        // together. Each writes its own element of paths, and these are read only after both
        // joins, so they need no lock.
        const auto saver = [&](int which, const ReadingSet &set) {
            ++ready;
            while (ready.load() < 2) {
            }
            paths[which] = writeReadingFile(set, dir.filePath("x.csv"), kSavedOn);
        };
        std::thread a(saver, 0, std::cref(first));
        std::thread b(saver, 1, std::cref(second));
        a.join();
        b.join();
        // Which save gets the plain name depends on the race, so each set is looked up through the
        // path its own save returned.
        ASSERT_NE(paths[0], paths[1]);
        EXPECT_EQ(fileBytes(paths[0]), formatReadingFile(first));
        EXPECT_EQ(fileBytes(paths[1]), formatReadingFile(second));
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        EXPECT_EQ(names, QStringList({"20090301_20090307.csv", "20090301_20090307_2.csv"}));
    }
}
