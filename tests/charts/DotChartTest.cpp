/*
 * Checks how readings become dots: the x of one reading on each time scale, the filtering and
 * sorting of a whole set, and the colour for a value. The x and colour checks run over tables of
 * cases, while the point list is tested on one hand-built set whose order, marks and dates each
 * exercise a rule.
 */
#include "charts/DotChart.h"
#include "tests/charts/ChartFixtures.h"

using namespace glucalog;
using namespace glucalog::testing;

namespace {

struct DotXCase
{
    const char *name;
    TimeScale scale;
    const char *takenAt;
    // Hours since midnight for Hour24, weekday plus day fraction for Week with Sunday as 1
    // (Wednesday noon is 4.5), and the date-time number itself for Period.
    double x;
};

class DotXTest : public ::testing::TestWithParam<DotXCase>
{
};

struct DotColourCase
{
    const char *name;
    int value;
    RangeColour colour;
};

class DotColourTest : public ::testing::TestWithParam<DotColourCase>
{
};

} // namespace

TEST_P(DotXTest, PlacesTheReadingOnTheScale)
{
    const DotXCase &c = GetParam();
    // The tolerance is tight enough to show seconds that were not dropped: 59 s would shift the
    // hour scale by about 0.016.
    EXPECT_NEAR(dotX(c.scale, at(c.takenAt)), c.x, 1e-5);
}

// 2009-03-04 is a Wednesday, 2009-03-07 a Saturday.
INSTANTIATE_TEST_SUITE_P(
    Cases, DotXTest,
    ::testing::Values(DotXCase{"hour_and_a_half", TimeScale::Hour24, "2009-03-04 07:30", 7.5},
                      DotXCase{"seconds_dropped", TimeScale::Hour24, "2009-03-04 07:30:59", 7.5},
                      DotXCase{"wednesday_noon", TimeScale::Week, "2009-03-04 12:00", 4.5},
                      DotXCase{"saturday_last_minute", TimeScale::Week, "2009-03-07 23:59", 7 + (23 + 59 / 60.0) / 24},
                      DotXCase{"period_is_the_date_time", TimeScale::Period, "2009-03-04 18:00", 39876.75}),
    CaseName());

TEST(DotPoints, AscendingXWithTiesInReadingOrder)
{
    // Four of the seven readings qualify: the two marked ones are skipped and 27 February lies
    // before the window. The one at 05:00 on 4 March stays although the window ends at midnight
    // that day, because whole days count.
    const auto set = readingSet({{"2009-03-02 08:00", 120},
                                 {"2009-03-01 06:00", 90},
                                 {"2009-03-03 08:00", 140},
                                 {"2009-03-03 07:00", 50, Eating},
                                 {"2009-03-03 07:30", 50, Control},
                                 {"2009-03-04 05:00", 70},
                                 {"2009-02-27 04:00", 70}});
    const ChartWindow window{at("2009-03-01 00:00"), at("2009-03-04 00:00")};
    const std::vector<DotPoint> day = dotPoints(TimeScale::Hour24, *set, window);
    // Must be fatal, since the lines below index up to day[3].
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(day[0].value, 70);
    EXPECT_EQ(day[1].value, 90);
    // Two readings at 08:00 on different days lie on one x, in the set's order.
    EXPECT_EQ(day[2].x, 8.0);
    EXPECT_EQ(day[2].value, 120);
    EXPECT_EQ(day[3].x, 8.0);
    EXPECT_EQ(day[3].value, 140);

    const std::vector<DotPoint> period = dotPoints(TimeScale::Period, *set, window);
    ASSERT_EQ(period.size(), 4u);
    // By date the 1 March reading leads and the 4 March one, first on the hour scale, comes last.
    EXPECT_EQ(period[0].value, 90);
    EXPECT_EQ(period[3].value, 70);
    // Swapped ends make an empty window, not a reversed one.
    EXPECT_TRUE(dotPoints(TimeScale::Week, *set, {window.last, window.first}).empty());
}

TEST_P(DotColourTest, AboveUpperStaysBlue)
{
    const DotColourCase &c = GetParam();
    // Limits are hypo 60, lower 80, upper 180. Each limit belongs to the milder side: 59 is red
    // but 60 orange, 79 orange but 80 blue. The upper limit changes nothing, so 250 is as blue as
    // 180.
    EXPECT_EQ(dotColour(c.value, ChartThresholds{60, 80, 180}), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, DotColourTest,
                         ::testing::Values(DotColourCase{"below_hypo", 59, RangeColour::HypoRed},
                                           DotColourCase{"at_hypo", 60, RangeColour::OutOfRangeOrange},
                                           DotColourCase{"below_lower", 79, RangeColour::OutOfRangeOrange},
                                           DotColourCase{"at_lower", 80, RangeColour::InRangeBlue},
                                           DotColourCase{"at_upper", 180, RangeColour::InRangeBlue},
                                           DotColourCase{"above_upper", 250, RangeColour::InRangeBlue}),
                         CaseName());
