#pragma once

#include "cli/CliSupport.h"

#include <QStringList>

namespace glucalog::cli {

// Commands kept in their own files. Each gets the arguments after its name and
// returns the exit code.
int runDownload(Context &ctx, const QStringList &args);
int runSendId(Context &ctx, const QStringList &args);
int runSendClock(Context &ctx, const QStringList &args);

// The patient list as its screen shows it: patients folded, newest first.
int runPatients(Context &ctx, const QStringList &args);

// The report's page sequence (--pages), or its pages as JPEG pictures or one
// PDF (--jpeg, --pdf; these need a QApplication).
int runReport(Context &ctx, const QStringList &args);

} // namespace glucalog::cli
