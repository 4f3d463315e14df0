/*
 * Checks what a printed report consists of: the order of its pages, where blocks stand on them,
 * and the texts in the patient block, logbook cells and legends. Choices, view flags, layout and
 * the number of readings go in, and a list of page descriptions comes out, which most sequence
 * checks compare as one short string. Logbook cells are also held against the row the logbook
 * screen builds, so that print and screen agree. The last tests save and load the choices through
 * an INI file in a temporary folder.
 */
#include "report/ReportPages.h"

#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/LogbookRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// The nine view flags in page order: trend 24h/week/period, pie working/
// non-working/all, dot 24h/week/period, as "111 111 111".
SettingManager settingsWithViews(const char *mask)
{
    // The blanks only help reading. Nine digits must remain, since the flags below are taken by
    // position 0 to 8.
    QString bits = QString::fromLatin1(mask);
    bits.remove(QLatin1Char(' '));
    const auto on = [&bits](int i) { return bits.at(i) == QLatin1Char('1'); };
    SettingManager s;
    s.trendPrintDay = on(0);
    s.trendPrintWeek = on(1);
    s.trendPrintPeriod = on(2);
    s.piePrintWorking = on(3);
    s.piePrintNonWorking = on(4);
    s.piePrintAll = on(5);
    s.dotPrintDay = on(6);
    s.dotPrintWeek = on(7);
    s.dotPrintPeriod = on(8);
    return s;
}

// A page sequence in short: chart pages as kind letter and views ("T012"),
// logbook pages as "L<first>:<filled>/<room>"; "+p" marks the patient block.
QString describe(const QVector<ReportPage> &pages)
{
    QStringList out;
    for (const ReportPage &page : pages) {
        QString s;
        if (page.kind == ReportPage::Kind::Chart) {
            s = QLatin1String(page.chart == ReportChart::Trend ? "T" : page.chart == ReportChart::Pie ? "P" : "D");
            for (const ChartBlock &b : page.blocks) {
                // The string names the chart kind once per page, so a block of another kind would
                // not show in it; it is caught here.
                EXPECT_EQ(b.chart, page.chart);
                s += QString::number(b.view);
                // The "f" sets a full-page block apart from a grouped one, so "T0f" and "T0" are
                // different results.
                if (b.form == BlockForm::FullPage)
                    s += QLatin1Char('f');
            }
        } else if (page.kind == ReportPage::Kind::Statistics) {
            s = QStringLiteral("S");
        } else {
            // The first reading counts from 0: "L30:5/40" starts at the 31st reading and fills 5
            // of its 40 rows.
            s = QStringLiteral("L%1:%2/%3").arg(page.firstReading).arg(page.filledRows).arg(page.rows);
        }
        if (page.patientBlock)
            s += QStringLiteral("+p");
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

struct SequenceCase
{
    const char *name;
    ReportChoices choices;
    const char *views;
    PageLayout layout;
    int readings;
    const char *expected;
};

// The members stand for trend, pie, dot and logbook. The fifth, the statistics page, is left at
// its default, which is off: the sequences made with kAll hold no "S" page.
const ReportChoices kAll{true, true, true, true};
const ReportChoices kLogbookOnly{false, false, false, true};

class PageSequence : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(PageSequence, PagesInOrder)
{
    const SequenceCase &c = GetParam();
    const QVector<ReportPage> pages = reportPages(c.choices, settingsWithViews(c.views), c.layout, c.readings);
    EXPECT_EQ(describe(pages).toStdString(), c.expected);
}

// The first logbook page has 30 rows because it also carries the patient block, later ones have
// 40: 100 readings split into 30, 40 and 30. Grouped puts the views of a kind on one page, Single
// gives each view its own. A ticked kind without views therefore differs: Grouped still makes an
// empty page "T+p", Single makes none. With nothing ticked there are no pages at all.
INSTANTIATE_TEST_SUITE_P(
    ReportPages, PageSequence,
    ::testing::Values(
        SequenceCase{"Logbook30", kLogbookOnly, "111 111 111", PageLayout::Grouped, 30, "L0:30/30+p"},
        SequenceCase{"Logbook31", kLogbookOnly, "111 111 111", PageLayout::Grouped, 31, "L0:30/30+p L30:1/40"},
        SequenceCase{"Logbook35", kLogbookOnly, "111 111 111", PageLayout::Grouped, 35, "L0:30/30+p L30:5/40"},
        SequenceCase{"Logbook70", kLogbookOnly, "111 111 111", PageLayout::Grouped, 70, "L0:30/30+p L30:40/40"},
        SequenceCase{"Logbook71", kLogbookOnly, "111 111 111", PageLayout::Single, 71,
                     "L0:30/30+p L30:40/40 L70:1/40"},
        // An empty set still has its first logbook page, with no rows.
        SequenceCase{"LogbookEmpty", kLogbookOnly, "111 111 111", PageLayout::Grouped, 0, "L0:0/30+p"},
        SequenceCase{"GroupedAll100", kAll, "111 111 111", PageLayout::Grouped, 100,
                     "T012+p P012+p D012+p L0:30/30+p L30:40/40 L70:30/40"},
        SequenceCase{"SingleAll100", kAll, "111 111 111", PageLayout::Single, 100,
                     "T0f+p T1f+p T2f+p P0f+p P1f+p P2f+p D0f+p D1f+p D2f+p L0:30/30+p L30:40/40 L70:30/40"},
        SequenceCase{"GroupedKindWithoutViews", ReportChoices{true, false, false, false}, "000 111 111",
                     PageLayout::Grouped, 10, "T+p"},
        SequenceCase{"SinglePieWithoutViews", ReportChoices{false, true, true, false}, "111 000 010",
                     PageLayout::Single, 10, "D1f+p"},
        SequenceCase{"PieBeforeDot", ReportChoices{false, true, true, false}, "111 001 100",
                     PageLayout::Grouped, 10, "P2+p D0+p"},
        // The statistics page sits between the chart and the logbook pages.
        SequenceCase{"GroupedAllWithStats", ReportChoices{true, true, true, true, true}, "111 111 111",
                     PageLayout::Grouped, 40, "T012+p P012+p D012+p S+p L0:30/30+p L30:10/40"},
        SequenceCase{"StatsOnly", ReportChoices{false, false, false, false, true}, "111 111 111",
                     PageLayout::Single, 10, "S+p"},
        SequenceCase{"NothingTicked", ReportChoices{false, false, false, false}, "111 111 111",
                     PageLayout::Grouped, 10, ""}),
    [](const ::testing::TestParamInfo<SequenceCase> &info) { return std::string(info.param.name); });

// After the first 30 readings 470 are left; at 40 a page they need 12 more pages. The last of
// these starts at 30 + 40 * 11 = 470 and holds 30.
TEST(ReportPages, FiveHundredReadingsTakeThirteenLogbookPages)
{
    const QVector<ReportPage> pages = reportPages(kLogbookOnly, SettingManager(), PageLayout::Grouped, 500);
    // Fatal, because the checks below call last(), which needs a list that is not empty.
    ASSERT_EQ(pages.size(), 13);
    EXPECT_EQ(pages.last().firstReading, 470);
    EXPECT_EQ(pages.last().filledRows, 30);
    for (int k = 1; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k].firstReading, 30 + 40 * (k - 1));
        EXPECT_FALSE(pages[k].patientBlock);
    }
}

TEST(ReportPages, BlockTopsOnPictureAndPreview)
{
    const QVector<ReportPage> all = reportPages(kAll, settingsWithViews("111 111 111"), PageLayout::Grouped, 100);
    ASSERT_EQ(all[0].blocks.size(), 3);
    // The block tops are fractions of the height: 0.32, 0.54 and 0.76 of 2300 give 736, 1242 and
    // 1748, and half the height gives half of each. Picture and preview thus share one set of
    // factors and differ only in the height they pass.
    for (const auto &[height, tops] : {std::pair{2300, std::array{736, 1242, 1748}},
                                       std::pair{1150, std::array{368, 621, 874}}}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(blockTop(all[0].blocks[i].topFactor, height), tops[size_t(i)]) << height << " block " << i;
        EXPECT_EQ(blockTop(all[3].topFactor, height), tops[0]);  // first logbook page
        // Without a patient block above it, a continuation page starts at a tenth of the height:
        // 230 and 115.
        EXPECT_EQ(blockTop(all[4].topFactor, height), height / 10); // continuation
    }

    // Only the week view: its block takes the first place, not the second.
    const QVector<ReportPage> week =
        reportPages(ReportChoices{true, false, false, false}, settingsWithViews("010 000 000"), PageLayout::Grouped, 5);
    ASSERT_EQ(week.size(), 1);
    ASSERT_EQ(week[0].blocks.size(), 1);
    // The view keeps its own number, 1 for the week, even though its block moves up to the first
    // place.
    EXPECT_EQ(week[0].blocks[0].view, 1);
    EXPECT_EQ(blockTop(week[0].blocks[0].topFactor, 2300), 736);

    // Each single-view chart page has its block at the first place, whichever view it shows.
    const QVector<ReportPage> single = reportPages(kAll, settingsWithViews("111 111 111"), PageLayout::Single, 5);
    for (const ReportPage &page : single) {
        if (page.kind == ReportPage::Kind::Chart) {
            EXPECT_EQ(blockTop(page.blocks[0].topFactor, 2300), 736);
        }
    }
}

TEST(ReportPages, LayoutFromSettings)
{
    SettingManager s;
    // Only 0 means Grouped. Any other stored number, negative or unknown ones included, is read as
    // Single.
    for (const auto &[value, layout] : {std::pair{0, PageLayout::Grouped}, std::pair{1, PageLayout::Single},
                                        std::pair{-1, PageLayout::Single}, std::pair{7, PageLayout::Single}}) {
        s.pageLayout = value;
        EXPECT_EQ(pageLayoutOf(s), layout) << value;
    }
}

TEST(ReportPages, PageCountLabel)
{
    EXPECT_EQ(pageCountLabel(5, 100, QStringLiteral("Pages")), QStringLiteral(" / 5 Pages"));
    EXPECT_EQ(pageCountLabel(0, 100, QStringLiteral("Pages")), QStringLiteral(" / 0 Pages"));
    // An empty set: no leading blank, whatever was counted.
    EXPECT_EQ(pageCountLabel(0, 0, QStringLiteral("Pages")), QStringLiteral("/ 0 Pages"));
    // With no readings the label says 0 even though one page was counted.
    EXPECT_EQ(pageCountLabel(1, 0, QStringLiteral("Seiten")), QStringLiteral("/ 0 Seiten"));
}

struct NumberCase
{
    double value;
    int unit;
    const char *expected;
};

TEST(ReportPages, NumberFormatRoundsHalfAwayFromZero)
{
    // The unit also sets the decimals: none for 0 (mg/dL), one for 1 (mmol/L). The value is not
    // converted, only rounded. Rounding half to even would turn 2.5 into "2", and a plain binary
    // rounding of 0.15 would give "0.1". A small negative value that rounds to zero must lose its
    // sign, so -0.04 gives "0.0" and not "-0.0".
    const NumberCase cases[] = {
        {5.5524707f, 1, "5.6"}, // a limit of 100 mg/dL held in mmol/L
        {100, 0, "100"},
        {2.25, 1, "2.3"},       // exact half: away from zero, not to even
        {0.15, 1, "0.2"},       // just below the half in binary, a half in decimal
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {22.2099945f, 1, "22.2"},
        {0.04, 1, "0.0"},
        {-0.04, 1, "0.0"},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(formatReportNumber(c.value, c.unit).toStdString(), c.expected) << c.value << " unit " << c.unit;

    // Here the value comes in mg/dL and is converted first: 100 / 18.01 is about 5.552 and rounds
    // to 5.6.
    EXPECT_EQ(reportGlucoseText(100, 1), QStringLiteral("5.6"));
    EXPECT_EQ(reportGlucoseText(100, 0), QStringLiteral("100"));
    // The plain glucose text prints 601 and 9 as numbers; "Hi" and "Lo" belong to the logbook
    // cells tested further down.
    EXPECT_EQ(reportGlucoseText(601, 0), QStringLiteral("601"));
    EXPECT_EQ(reportGlucoseText(9, 0), QStringLiteral("9"));
    EXPECT_EQ(reportGlucoseText(601, 1), QStringLiteral("33.4"));
}

// Makes a text list whose mark lines read "L155" and so on, so a cell tells which line it was
// taken from.
QStringList markTexts()
{
    QStringList texts = TextTable::builtInLines();
    // Pads the list to at least 161 entries, so that index 160 exists before it is assigned.
    while (texts.size() <= 160)
        texts << QString();
    for (int line : {155, 156, 157, 159, 160})
        texts[line] = QStringLiteral("L%1").arg(line);
    return texts;
}

// One mark a row, the one the logbook screen shows: an eating record's "-" never
// stands under a before- or after-meal word.
TEST(ReportPages, LogbookCellsShowTheMarkTheLogbookScreenShows)
{
    struct Case
    {
        bool after, before, eating, expired, control;
        const char *meal;
        const char *note;
    };
    // Meal and note are separate cells, each with "-" when nothing applies. When several flags are
    // set one wins: eating over both meal flags, before and after together give 156 instead of
    // 155, and expired comes ahead of control solution.
    const Case cases[] = {
        {false, false, false, false, false, "-", "-"},
        {true, true, true, false, false, "L157", "-"},
        {false, true, true, false, false, "L157", "-"},
        {false, false, true, false, false, "L157", "-"},
        {true, true, false, false, false, "L156", "-"},
        {true, false, false, false, false, "L155", "-"},
        {false, false, false, true, true, "-", "L159"},
        {false, false, false, false, true, "-", "L160"},
    };
    const QStringList texts = markTexts();
    for (const Case &c : cases) {
        ReadingRecord r;
        r.takenAt = *dt::encode(2026, 3, 4, 13, 5);
        r.value = 120;
        r.afterMeal = c.after;
        r.beforeMeal = c.before;
        r.eating = c.eating;
        r.expired = c.expired;
        r.controlSolution = c.control;
        // The row index counts from 0 and the printed number from 1, padded to three digits: 41
        // becomes "042". In the time format "nn" stands for the minutes.
        const std::array<QString, 6> cells =
            logbookTableCells(r, 41, QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn"), 0, texts);
        EXPECT_EQ(cells[0], QStringLiteral("042"));
        EXPECT_EQ(cells[1], QStringLiteral("2026-03-04"));
        EXPECT_EQ(cells[2], QStringLiteral("13:05"));
        // An eating record holds no glucose value; other marks never change it.
        EXPECT_EQ(cells[3], c.eating ? QStringLiteral("-") : QStringLiteral("120"));
        EXPECT_EQ(cells[4].toStdString(), c.meal);
        EXPECT_EQ(cells[5].toStdString(), c.note);
    }
}

TEST(ReportPages, LogbookGlucoseCellsShowPlaceholdersAsTheLogbookScreenDoes)
{
    struct Case
    {
        std::int16_t value;
        bool eating;
        int unit;
        const char *expected;
    };
    // 601 and 9 are shown as "Hi" and "Lo" in either unit, so the placeholder is chosen on the
    // mg/dL value before any conversion. An eating record comes first: its 9 shows "-", not "Lo".
    const Case cases[] = {
        {601, false, 0, "Hi"}, {601, false, 1, "Hi"}, {9, false, 0, "Lo"},  {9, false, 1, "Lo"},
        {9, true, 0, "-"},     {9, true, 1, "-"},     {95, false, 0, "95"}, {100, false, 1, "5.6"},
    };
    const QStringList texts = markTexts();
    TextTable table;
    for (const Case &c : cases) {
        ReadingRecord r;
        r.takenAt = *dt::encode(2026, 3, 4, 13, 5);
        r.value = c.value;
        r.eating = c.eating;
        const QString cell =
            logbookTableCells(r, 0, QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn"), c.unit, texts)[3];
        EXPECT_EQ(cell.toStdString(), c.expected) << c.value << " unit " << c.unit;
        // The same record goes through the screen's own row builder, so a change to only one of
        // the two places fails here. The screen's text is trimmed because padding is no part of
        // the comparison.
        EXPECT_EQ(cell, logbookRow(r, 0, DisplayFormats{{}, {}, c.unit != 0}, table).value.trimmed());
    }
}

// The first count decides first: when it is 0 the report is empty, whether 11 pages or none were
// planned. A missing page is reported only when there is something to print, and no line comes
// back when both counts are above 0.
TEST(ReportPages, NothingToOutputIsRefusedWithItsOwnLine)
{
    EXPECT_EQ(reportRefusalLine(0, 11), TextLine::EmptyReport);
    EXPECT_EQ(reportRefusalLine(0, 0), TextLine::EmptyReport);
    EXPECT_EQ(reportRefusalLine(5, 0), TextLine::NoReportPage);
    EXPECT_EQ(reportRefusalLine(1, 1), std::nullopt);
}

TEST(ReportPages, BandLegendsShowEachBandsOwnFirstAndLastValue)
{
    struct Case
    {
        GlucoseBand band;
        const char *mgdl;
        const char *mmol;
    };
    // Neighbouring bands meet without gap or overlap: 69 is followed by 70 and 180 by 181. In
    // mmol/L the steps are a tenth, 3.8 to 3.9 and 10.0 to 10.1. The two outer bands have one
    // limit only and quote their neighbour's edge.
    const Case cases[] = {
        {GlucoseBand::VeryLow, "< 54", "< 3.0"},
        {GlucoseBand::Low, "54 - 69", "3.0 - 3.8"},
        {GlucoseBand::InRange, "70 - 180", "3.9 - 10.0"},
        {GlucoseBand::High, "181 - 250", "10.1 - 13.9"},
        {GlucoseBand::VeryHigh, "> 250", "> 13.9"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(glucoseBandRangeText(c.band, 0).toStdString(), c.mgdl);
        EXPECT_EQ(glucoseBandRangeText(c.band, 1).toStdString(), c.mmol);
    }
}

TEST(ReportPages, PatientBlockItems)
{
    UserRecord patient;
    patient.name = QStringLiteral("Ann Lee");
    patient.birth = *dt::encode(1970, 5, 6);
    patient.gender = false;
    patient.model = QStringLiteral("GM-1");
    // The limits are set in mmol/L because the block is asked for in unit 1. They are printed as
    // they stand: 180 / 18.01 is about 9.99 and shows as 10.0, 250 / 18.01 is about 13.88 and
    // shows as 13.9.
    patient.lowerTarget = 5.5524707f;
    patient.upperTarget = float(180 / 18.01);
    patient.hyperLimit = float(250 / 18.01);
    const QStringList texts = TextTable::builtInLines();

    QStringList mmol;
    for (const PatientBlockItem &item :
         patientBlockItems(patient, QStringLiteral("1234-5678-9012-3456"), 1, QStringLiteral("dd/mm/yyyy"), texts))
        mmol << item.text;
    // The whole list is compared, so the order of the items counts too; the indexes used below
    // rely on it.
    EXPECT_EQ(mmol, QStringList({QStringLiteral("ID : 1234-5678-9012-3456"), QStringLiteral("Gender : Female"),
                                 QStringLiteral("Name/Birthday : Ann Lee  06/05/1970"),
                                 QStringLiteral("Meter Model : GM-1"),
                                 QStringLiteral("Target range : 5.6 ~ 10.0 mmol/L"),
                                 QStringLiteral("Hyperglycemia : 13.9 mmol/L"), QStringLiteral("Comment : ")}));

    patient.gender = true;
    // The limits are changed to mg/dL along with the unit, since the block does not convert them.
    // The hyperglycemia limit keeps its old value, and its text is not looked at here.
    patient.lowerTarget = 100;
    patient.upperTarget = 180;
    const QVector<PatientBlockItem> mg =
        patientBlockItems(patient, QString(), 0, QStringLiteral("yyyy-mm-dd"), texts);
    EXPECT_EQ(mg[1].text, QStringLiteral("Gender : Male"));
    EXPECT_EQ(mg[2].text, QStringLiteral("Name/Birthday : Ann Lee  1970-05-06"));
    EXPECT_EQ(mg[4].text, QStringLiteral("Target range : 100 ~ 180 mg/dL"));
    EXPECT_DOUBLE_EQ(mg[5].left, 0.6008);
    EXPECT_DOUBLE_EQ(mg[5].top, 0.2347);

    patient.birth = 0; // not known
    // With no birth date the two blanks after the name remain and no date follows them.
    EXPECT_EQ(patientBlockItems(patient, QString(), 0, QStringLiteral("yyyy-mm-dd"), texts)[2].text,
              QStringLiteral("Name/Birthday : Ann Lee  "));
}

// Each test gets its own temporary folder, so the INI file does not exist until a test writes or
// saves it.
class ReportChoicesFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Orvex VEV.INI")); }
    void write(const QByteArray &text)
    {
        QFile f(path());
        // A fatal failure in here leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// A missing file and missing keys give the same defaults: the four kinds in kAll are on and the
// statistics page is off. In the second part only the two keys set to 0 change, the others keep
// their default.
TEST_F(ReportChoicesFile, MissingFileOrKeysTickEverything)
{
    EXPECT_EQ(loadReportChoices(path()), kAll);
    write("[Report]\r\nPie=0\r\nLogBook=0\r\n");
    EXPECT_EQ(loadReportChoices(path()), (ReportChoices{true, false, true, false}));
}

TEST_F(ReportChoicesFile, SaveKeepsOtherKeysAndRoundTrips)
{
    // "Deviation" is the key of the third choice, the dot charts. It starts as 1 and must be
    // overwritten, while "Extra" in the same section and the whole "Print" section must survive
    // the save.
    write("[Print]\r\nPage=1\r\n[Report]\r\nExtra=x\r\nDeviation=1\r\n");
    const ReportChoices choices{false, true, false, true};
    saveReportChoices(choices, path());
    EXPECT_EQ(loadReportChoices(path()), choices);
    const IniFile ini(path());
    EXPECT_EQ(ini.readInteger(QStringLiteral("Print"), QStringLiteral("Page"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("Report"), QStringLiteral("Extra"), QString()), QStringLiteral("x"));
    EXPECT_EQ(ini.readString(QStringLiteral("Report"), QStringLiteral("Deviation"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("Report"), QStringLiteral("LogBook"), QString()), QStringLiteral("1"));
    const ReportChoices withStats{true, false, false, false, true};
    saveReportChoices(withStats, path());
    EXPECT_EQ(loadReportChoices(path()), withStats);
    // The file written at the start had no "Stats" key, so saving must put it in, not just update
    // keys that are there.
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("Report"), QStringLiteral("Stats"), QString()),
              QStringLiteral("1"));
}

TEST_F(ReportChoicesFile, UnreadableFileThrowsAndIsNotReplaced)
{
    // A folder in the file's place exists but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Orvex VEV.INI")));
    // A file that exists but cannot be read is not treated like a missing one. Falling back to the
    // defaults would hide the fault, and a later save could then wipe the user's other settings.
    EXPECT_THROW(loadReportChoices(path()), GlucalogError);
    EXPECT_THROW(saveReportChoices(kAll, path()), GlucalogError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

} // namespace
