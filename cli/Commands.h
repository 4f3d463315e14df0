#pragma once

#include "cli/CliSupport.h"

#include <QStringList>

namespace glucalog::cli {

// Commands kept in their own files. Each gets the arguments after its name and
// returns the exit code.

} // namespace glucalog::cli
