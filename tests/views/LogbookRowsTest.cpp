/*
 * Checks how a stored reading turns into what the user sees: the texts of a logbook row, the
 * handling of readings without a valid date on screen, in the report and in the CSV export, and
 * the colour and wording of a value's band. Two suites are driven by tables: a struct holds one
 * case, a fixture takes it as its parameter, and a lambda makes the test's name from the case's
 * name. The colour tests use limits of 60, 100 and 180 mg/dL and try values on both sides of them.
 * Language files are read from below GLUCALOG_SOURCE_DIR, so the source tree must be there at run
 * time.
 */
#include "report/ReadingsCsv.h"
#include "report/ReportPages.h"
#include "store/TextTable.h"
#include "views/LogbookRows.h"
#include "support/Contrast.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace glucalog;

namespace {

// One reading with its marks, and the texts its row should show. The cases fill it by position, so
// the order of the fields matters, above all among the six bools.
struct RowCase
{
    // Becomes part of the GoogleTest name, so it must be unique and hold just letters, digits and
    // underscores.
    const char *name;
    // In mg/dL even when mmol is set: 100 is then expected to show as "5.6".
    int value;
    bool after, before, eating, control, expired, mmol;
    // meal and note hold a line number of the text table as digits, such as "148", or are empty
    // when the row should show nothing there.
    const char *shownValue, *meal, *note;
};

// Shares one English text table between the cases, so the language file is loaded once for the
// suite and not once for each case.
class LogbookRowTexts : public ::testing::TestWithParam<RowCase>
{
protected:
    static void SetUpTestSuite()
    {
        QFile f(QString::fromLatin1(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
        // Reports an absent language file by itself, before it could show up as wrong texts in the
        // cases.
        ASSERT_TRUE(f.exists());
        texts = new TextTable;
        texts->loadFile(f.fileName());
    }
    static void TearDownTestSuite() { delete texts; }
    static TextTable *texts;
};
TextTable *LogbookRowTexts::texts = nullptr;

} // namespace

TEST_P(LogbookRowTexts, LaterMarksOverrideEarlierOnes)
{
    const RowCase &c = GetParam();
    ReadingRecord r;
    r.takenAt = *dt::encode(2009, 3, 5, 13, 5);
    r.value = static_cast<std::int16_t>(c.value);
    r.afterMeal = c.after;
    r.beforeMeal = c.before;
    r.eating = c.eating;
    r.controlSolution = c.control;
    r.expired = c.expired;
    DisplayFormats formats;
    formats.mmol = c.mmol;
    const LogbookRow row = logbookRow(r, 6, formats, *texts);
    // Row index 6 shows as "007": the index counts from 0, the shown number from 1, padded to
    // three digits.
    EXPECT_EQ(row.number, "007");
    EXPECT_EQ(row.value, QString::fromLatin1(c.shownValue));
    // The line number goes through the same table that logbookRow() used, so the test depends on
    // the line and not on its wording.
    EXPECT_EQ(row.meal, c.meal[0] ? texts->text(std::atoi(c.meal)) : QString());
    EXPECT_EQ(row.note, c.note[0] ? texts->text(std::atoi(c.note)) : QString());
}

// 601 and 9 lie beyond the measuring range and show as "Hi" and "Lo" in place of a number. 100
// mg/dL is about 5.55 mmol/L, hence "5.6". The eating case stores 9 on purpose: without the mark
// it would read "Lo", with it the row shows "-".
INSTANTIATE_TEST_SUITE_P(
    Cases, LogbookRowTexts,
    ::testing::Values(
        RowCase{"plain_mgdl", 95, false, false, false, false, false, false, " 95", "", ""},
        RowCase{"plain_mmol_100", 100, false, false, false, false, false, true, "5.6", "", ""},
        RowCase{"plain_mmol_95", 95, false, false, false, false, false, true, "5.3", "", ""},
        RowCase{"hi_mgdl", 601, false, false, false, false, false, false, "Hi", "", ""},
        RowCase{"hi_mmol", 601, false, false, false, false, false, true, "Hi", "", ""},
        RowCase{"lo_mmol", 9, false, false, false, false, false, true, "Lo", "", ""},
        RowCase{"after", 120, true, false, false, false, false, false, "120", "148", ""},
        RowCase{"both_meals", 120, true, true, false, false, false, false, "120", "147", ""},
        RowCase{"eating", 9, false, true, true, false, false, false, "-", "157", ""},
        RowCase{"control", 120, false, false, false, true, false, false, "120", "", "160"},
        RowCase{"control_and_expired", 120, false, false, false, true, true, false, "120", "", "158"}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return std::string(info.param.name); });

// Every listing of the readings shows one without a valid date as such, never
// as 1899-12-30: the logbook screen, the report's logbook and the CSV export.
struct UndatedListing
{
    const char *name;
    // Name of the language file without its .lng ending.
    const char *language;
    // The date and time texts of record 0 of a one-reading set.
    std::function<std::pair<QString, QString>(const ReadingSet &, const TextTable &)> dateAndTime;
    bool saysNoValidDate; // else both are left empty
};

// Holds no shared table, unlike LogbookRowTexts, because the language changes from case to case.
class UndatedListings : public ::testing::TestWithParam<UndatedListing>
{
};

TEST_P(UndatedListings, ShowNoDate)
{
    const UndatedListing &c = GetParam();
    TextTable texts;
    texts.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/") + QLatin1String(c.language)
                   + QStringLiteral(".lng"));
    // Were this text empty, a listing that shows nothing at all would pass for one that says there
    // is no valid date.
    ASSERT_FALSE(texts.text(TextLine::NoValidDate).isEmpty());
    ReadingSet set;
    set.count = 1;
    set.records[0].takenAt = kNoValidDate;
    set.records[0].value = 123;
    // The second value has a time but no day. It counts as undated too, and its 14:30 must not be
    // shown either.
    for (const DateTime undated : {kNoValidDate, *dt::encodeTime(14, 30)}) {
        set.records[0].takenAt = undated;
        const auto [date, time] = c.dateAndTime(set, texts);
        EXPECT_EQ(date, c.saysNoValidDate ? texts.text(TextLine::NoValidDate) : QString());
        EXPECT_EQ(time, QString());
    }
    // A dated reading keeps its date.
    set.records[0].takenAt = *dt::encode(2009, 3, 5, 13, 5);
    // Guards against a listing that calls each reading undated. The one expected text fits the
    // four cases because the default DisplayFormats and the report's pattern both write year,
    // month and day in this order.
    EXPECT_EQ(c.dateAndTime(set, texts).first, QStringLiteral("2009-03-05"));
}

// The lambdas bring listings with different interfaces to one pair of date and time, so that a
// single test body can check them.
INSTANTIATE_TEST_SUITE_P(
    EveryListing, UndatedListings,
    ::testing::Values(
        UndatedListing{"LogbookEnglish", "English",
                       [](const ReadingSet &s, const TextTable &t) {
                           const LogbookRow row = logbookRow(s.records[0], 0, DisplayFormats{}, t);
                           return std::pair(row.date, row.time);
                       },
                       true},
        UndatedListing{"LogbookPolish", "Polish",
                       [](const ReadingSet &s, const TextTable &t) {
                           const LogbookRow row = logbookRow(s.records[0], 0, DisplayFormats{}, t);
                           return std::pair(row.date, row.time);
                       },
                       true},
        UndatedListing{"ReportLogbookGerman", "German",
                       [](const ReadingSet &s, const TextTable &t) {
                           // Columns 1 and 2 of the report's table hold the date and the time.
                           const auto cells = logbookTableCells(s.records[0], 0, QStringLiteral("yyyy-mm-dd"),
                                                                QStringLiteral("HH:MM"), 0, t.lines());
                           return std::pair(cells[1], cells[2]);
                       },
                       true},
        UndatedListing{"CsvExport", "English",
                       [](const ReadingSet &s, const TextTable &) {
                           const QStringList row = readingsCsv(s).split(QStringLiteral("\r\n")).at(1).split(QLatin1Char(','));
                           return std::pair(row.at(1), row.at(2));
                       },
                       false}),
    [](const ::testing::TestParamInfo<UndatedListing> &info) { return std::string(info.param.name); });

// The same 13:05 reading under both clocks: time pattern 0 gives "PM 01:05", pattern 1 gives
// "13:05". Date pattern 3 puts the day first. The text table can stay empty because a dated
// reading without marks takes none of the compared texts from it.
TEST(LogbookRowTimes, TwelveAndTwentyFourHourClock)
{
    TextTable texts;
    ReadingRecord r;
    r.takenAt = *dt::encode(2009, 3, 5, 13, 5);
    DisplayFormats formats{dt::datePattern(3), dt::timePattern(0), false};
    EXPECT_EQ(logbookRow(r, 0, formats, texts).time, "PM 01:05");
    EXPECT_EQ(logbookRow(r, 0, formats, texts).date, "05-03-2009");
    formats.timePattern = dt::timePattern(1);
    EXPECT_EQ(logbookRow(r, 0, formats, texts).time, "13:05");
}

// The target range includes both its ends, 100 and 180, while hypo starts below 60. Unselected
// rows keep a white background and change the text colour; selected rows keep white text and
// change the background, where 59 and 181 share one dark red.
TEST(LogbookColours, ColourFollowsTheStoredValueAgainstWholeMgdlLimits)
{
    const Rgb white = rgb(255, 255, 255), black = rgb(0, 0, 0), red = rgb(255, 0, 0),
               orange = rgb(255, 165, 48), blue = rgb(101, 172, 238), darkRed = rgb(211, 11, 11);
    struct Case { int value; bool selected; Rgb background, text; };
    const LogbookLimits limits{60, 100, 180};
    const Case cases[] = {
        {100, false, white, black},   // equal to the lower limit: inside
        {180, false, white, black},   // equal to the upper limit: inside
        {99, false, white, orange},
        {181, false, white, orange},
        {60, false, white, orange},   // equal to hypo: not below it
        {59, false, white, red},
        {9, false, white, red},       // "Lo"
        {601, false, white, orange},  // "Hi"
        {120, true, blue, white},
        {59, true, darkRed, white},
        {181, true, darkRed, white},
    };
    for (const Case &c : cases) {
        const LogbookCellColours colours = logbookCellColours(c.value, limits, c.selected);
        EXPECT_EQ(colours.background, c.background) << c.value << (c.selected ? " selected" : "");
        EXPECT_EQ(colours.text, c.text) << c.value << (c.selected ? " selected" : "");
    }
}

// The limits must come back as whole numbers. 100 / 18.01 is about 5.552, and as a float times
// 18.01 it may land just under 100; cut down to 99, it would make a reading of 99 plain instead of
// orange.
TEST(LogbookColours, LimitsHeldInMmolCompareLikeMgdl)
{
    // Limits read from a file are whole mg/dL divided by 18.01 in mmol/L.
    const float k = 1.0f / 18.01f;
    const LogbookLimits mmol = logbookLimits(60 * k, 100 * k, 180 * k, true);
    const LogbookLimits mgdl = logbookLimits(60, 100, 180, false);
    EXPECT_EQ(mmol.hypo, 60);
    EXPECT_EQ(mmol.lower, 100);
    EXPECT_EQ(mmol.upper, 180);
    // The values on both sides of each limit, where a limit off by one would change a colour.
    for (int value : {59, 60, 99, 100, 180, 181})
        EXPECT_EQ(logbookCellColours(value, mmol, false).text, logbookCellColours(value, mgdl, false).text)
            << value;
}

// An eating record's stored value is a placeholder: its "-" is plain, in colour and
// in words, whatever number it holds.
TEST(LogbookColours, EatingRowsArePlainWhateverTheirStoredValue)
{
    const LogbookLimits limits{60, 100, 180};
    // As readings, 9 and 59 would be hypo and 601 above the target, so a plain result can come
    // from the eating mark alone.
    for (const std::int16_t value : {std::int16_t(9), std::int16_t(59), std::int16_t(601)}) {
        ReadingRecord eating;
        eating.value = value;
        eating.eating = 1;
        EXPECT_EQ(recordBand(eating, limits), ReadingBand::WithinTarget) << value;
        // 120 lies within the target and serves as the pattern for a plain row.
        EXPECT_EQ(logbookRowColours(eating, limits, false).text, logbookCellColours(120, limits, false).text) << value;
        EXPECT_EQ(logbookRowColours(eating, limits, true).background, logbookCellColours(120, limits, true).background)
            << value;

        // The same record without the mark: its value must count again, in band and in colour.
        ReadingRecord reading = eating;
        reading.eating = 0;
        EXPECT_EQ(recordBand(reading, limits), readingBand(value, limits)) << value;
        EXPECT_EQ(logbookRowColours(reading, limits, false).text, logbookCellColours(value, limits, false).text) << value;
    }
}

// What a screen reader says of a value: the same bands the colours show.
TEST(LogbookColours, BandInWordsFollowsTheColour)
{
    // The expected words are written out in the cases, so this test, unlike the row texts above,
    // also fails when the wording in English.lng changes.
    QFile f(QString::fromLatin1(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    ASSERT_TRUE(f.exists());
    TextTable texts;
    texts.loadFile(f.fileName());
    const LogbookLimits limits{60, 100, 180};
    struct Case { int value; ReadingBand band; const char *words; };
    const Case cases[] = {
        {59, ReadingBand::Hypo, "Hypo"},
        {9, ReadingBand::Hypo, "Hypo"},          // "Lo"
        {60, ReadingBand::BelowTarget, "below the target range"},
        {99, ReadingBand::BelowTarget, "below the target range"},
        {100, ReadingBand::WithinTarget, ""},
        {180, ReadingBand::WithinTarget, ""},
        {181, ReadingBand::AboveTarget, "above the target range"},
        {601, ReadingBand::AboveTarget, "above the target range"}, // "Hi"
    };
    for (const Case &c : cases) {
        // Checks the band first, then its words, so a failure tells whether the limits or the
        // texts are at fault. Within the target the words are empty.
        EXPECT_EQ(readingBand(c.value, limits), c.band) << c.value;
        EXPECT_EQ(readingBandText(readingBand(c.value, limits), texts), QString::fromLatin1(c.words)) << c.value;
    }
}

// High contrast: every row's text reads at 4.5 : 1 or more on its background, in
// the hue of the usual colour (orange stays orange); the default stays the usual one.
TEST(LogbookColours, HighContrastTextReadsAtFourAndAHalfToOneInTheSameHue)
{
    const LogbookLimits limits{60, 100, 180};
    // Covers the four bands: 9 and 59 hypo, 60 and 99 below, 120 within, 181 and 601 above the
    // target.
    for (const int value : {9, 59, 60, 99, 120, 181, 601}) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(::testing::Message() << value << (selected ? " selected" : ""));
            const LogbookCellColours usual = logbookCellColours(value, limits, selected);
            const LogbookCellColours high = logbookCellColours(value, limits, selected, true);
            EXPECT_GE(test::contrastRatio(high.text, high.background), 4.5);
            // High contrast changes shades, not the band a value belongs to.
            EXPECT_EQ(high.withinTarget, usual.withinTarget);
            // Text and background are compared with their usual counterparts: the hue may move by
            // at most 2, and the shade may be darker or equal but not lighter.
            for (const auto &[h, s] : {std::pair{high.text, usual.text}, std::pair{high.background, usual.background}}) {
                EXPECT_NEAR(test::hueOf(h), test::hueOf(s), 2.0);
                EXPECT_LE(test::relativeLuminance(h), test::relativeLuminance(s));
            }
            // Eating rows get their colours through logbookRowColours(), so they need a contrast
            // check of their own, whatever value they hold.
            ReadingRecord eating;
            eating.value = std::int16_t(value);
            eating.eating = 1;
            const LogbookCellColours eatingHigh = logbookRowColours(eating, limits, selected, true);
            EXPECT_GE(test::contrastRatio(eatingHigh.text, eatingHigh.background), 4.5);
        }
    }
    // The shades that fall short are the ones high contrast replaces.
    EXPECT_LT(test::contrastRatio(logbookCellColours(181, limits, false).text, rgb(255, 255, 255)), 4.5);
    // By the usual WCAG formula, red on white reaches about 4.0, the orange above about 2.0, and
    // white on the blue below about 2.4. White on the dark red of a selected row reaches about
    // 5.5, which is why it is not listed here.
    EXPECT_LT(test::contrastRatio(logbookCellColours(59, limits, false).text, rgb(255, 255, 255)), 4.5);
    EXPECT_LT(test::contrastRatio(rgb(255, 255, 255), logbookCellColours(120, limits, true).background), 4.5);
}
