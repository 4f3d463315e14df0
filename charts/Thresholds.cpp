#include "charts/Thresholds.h"

#include <cmath>

namespace glucalog {

int thresholdMgdl(float limit, bool limitInMmol)
{
    const double mgdl = static_cast<double>(limit) * (limitInMmol ? 18.01 : 1.0);
    return static_cast<int>(std::floor(mgdl + 0.5));
}

ChartThresholds chartThresholds(const UserRecord &patient, bool limitsInMmol)
{
    return {thresholdMgdl(patient.hypoLimit, limitsInMmol), thresholdMgdl(patient.lowerTarget, limitsInMmol),
            thresholdMgdl(patient.upperTarget, limitsInMmol)};
}

} // namespace glucalog
