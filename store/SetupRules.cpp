/*
 * Turns a limit into text by rounding, without converting its unit.
 */
#include "store/SetupRules.h"

namespace glucalog {

QString limitDisplayText(double value, bool mmol)
{
    return QString::number(value, 'f', mmol ? 1 : 0);
}

} // namespace glucalog
