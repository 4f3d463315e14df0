/*
 * Checks that limits from the patient record become the same whole mg/dL thresholds whichever unit
 * they are held in. thresholdMgdl converts and rounds one limit; chartThresholds does so for the
 * three limits the charts use.
 */
#include "charts/Thresholds.h"
#include "tests/charts/ChartFixtures.h"

using namespace glucalog;
using namespace glucalog::testing;

namespace {

constexpr double kMmolPerMg = 0.05552470849528039496;

// A limit of whole mg/dL as the patient record holds it in mmol/L display.
float asMmol(int mgdl)
{
    // The narrowing to float matters: it loses the digits that rounding must make up for.
    return static_cast<float>(mgdl * kMmolPerMg);
}

struct LimitCase
{
    const char *name;
    float limit;
    bool mmol;
    int expected;
};

class ThresholdMgdlTest : public ::testing::TestWithParam<LimitCase>
{
};

} // namespace

TEST_P(ThresholdMgdlTest, RoundsToTheNearestWholeMgdl)
{
    const LimitCase &c = GetParam();
    EXPECT_EQ(thresholdMgdl(c.limit, c.mmol), c.expected);
}

// By hand, 3.3 * 18.01 = 59.43 gives 59 and 10 * 18.01 = 180.1 gives 180.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThresholdMgdlTest,
    ::testing::Values(LimitCase{"mgdl_as_held", 100.0f, false, 100},
                      // 5.5524707 * 18.01 = 99.9999970: truncating would give 99.
                      LimitCase{"lower_target_100_held_in_mmol", 5.5524707f, true, 100},
                      LimitCase{"mmol_typed_by_hand_rounds_down", 3.3f, true, 59},
                      LimitCase{"mmol_typed_by_hand_rounds_up", 10.0f, true, 180},
                      LimitCase{"half_rounds_up", 80.5f, false, 81}),
    CaseName());

TEST(ChartThresholds, AreTheSameInBothDisplayUnits)
{
    for (int mgdl = 1; mgdl <= 650; ++mgdl)
        ASSERT_EQ(thresholdMgdl(asMmol(mgdl), true), mgdl) << mgdl;

    UserRecord patient;
    patient.hypoLimit = 55;
    patient.lowerTarget = 100;
    patient.upperTarget = 180;
    // ChartThresholds has no place for this limit, so it can stay in mg/dL below.
    patient.hyperLimit = 300;
    const ChartThresholds mgdl = chartThresholds(patient, false);
    EXPECT_EQ(mgdl, (ChartThresholds{55, 100, 180}));

    patient.hypoLimit = asMmol(55);
    patient.lowerTarget = asMmol(100);
    patient.upperTarget = asMmol(180);
    EXPECT_EQ(chartThresholds(patient, true), mgdl);
}
