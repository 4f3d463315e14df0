#pragma once

#include "store/Patient.h"

#include <cstdint>

namespace glucalog {

// The patient's limits as every chart and the pie compare them, in whole mg/dL.
struct ChartThresholds
{
    int hypo = 60;
    int lower = 100;
    int upper = 400;

    bool operator==(const ChartThresholds &) const = default;
};

// From the patient's HypoLimit, LowerTarget and UpperTarget (HyperLimit is not
// charted); limitsInMmol is the display unit the record was read in.
ChartThresholds chartThresholds(const UserRecord &patient, bool limitsInMmol);

// Marker and dot colours, 0xRRGGBB.
enum class RangeColour : std::uint32_t {
    HypoRed = 0xFF0000,
    OutOfRangeOrange = 0xFFA530,
    InRangeBlue = 0x108DF7,
};

} // namespace glucalog
