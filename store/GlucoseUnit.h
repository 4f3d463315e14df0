#pragma once

#include <QString>

namespace glucalog {

// The unit glucose is shown in. Values are held in mg/dL; the settings' display
// unit, its loaded unit and a reading's meter mark say 0 for mg/dL and anything
// else for mmol/L.
enum class GlucoseUnit { MgPerDl = 0, MmolPerL = 1 };

constexpr GlucoseUnit glucoseUnit(int setting)
{
    return setting != 0 ? GlucoseUnit::MmolPerL : GlucoseUnit::MgPerDl;
}

// 1 mmol/L is 18.01 mg/dL. The logbook and the limits read from a file multiply
// by the reciprocal as written here; limits written back, the thresholds, the
// report and the chart axis use 18.01 itself.
constexpr double kMgdlPerMmol = 18.01;
constexpr double kMmolPerMgdl = 0.05552470849528039496; // 1 / 18.01

// A value in mg/dL in `unit`, multiplied by kMmolPerMgdl for mmol/L.
constexpr double toUnit(double mgdl, GlucoseUnit unit)
{
    return unit == GlucoseUnit::MmolPerL ? mgdl * kMmolPerMgdl : mgdl;
}
// The same divided by kMgdlPerMmol, as the report prints it; the last digit may differ.
constexpr double toUnitDividing(double mgdl, GlucoseUnit unit)
{
    return unit == GlucoseUnit::MmolPerL ? mgdl / kMgdlPerMmol : mgdl;
}

// "mg/dL" or "mmol/L".
inline QString unitText(GlucoseUnit unit)
{
    return unit == GlucoseUnit::MmolPerL ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL");
}

} // namespace glucalog
