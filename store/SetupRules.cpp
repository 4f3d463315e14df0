/*
 * Turns a unit number and a limit into display text; 99.6 mg/dL becomes "100".
 */
#include "store/SetupRules.h"

namespace glucalog {

QString unitText(int displayUnit)
{
    return displayUnit != 0 ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL");
}

QString limitDisplayText(double value, bool mmol)
{
    return QString::number(value, 'f', mmol ? 1 : 0);
}

} // namespace glucalog
