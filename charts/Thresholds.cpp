/*
 * Runs three patient limits through one unit conversion and fills the struct by position: hypo,
 * lower, upper.
 */
#include "charts/Thresholds.h"

namespace glucalog {

ChartThresholds chartThresholds(const UserRecord &patient, bool limitsInMmol)
{
    return {thresholdMgdl(patient.hypoLimit, limitsInMmol), thresholdMgdl(patient.lowerTarget, limitsInMmol),
            thresholdMgdl(patient.upperTarget, limitsInMmol)};
}

} // namespace glucalog
