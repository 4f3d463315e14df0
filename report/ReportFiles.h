#pragma once

#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QString>
#include <QStringList>

namespace glucalog {

// The report's pictures and PDF in the transfer folder.

// "<folder>/<identifier>_<name>_<yyyymmddhhnnss>": no second separator after a
// folder that ends in one; an empty name leaves "<identifier>__<stamp>". Throws
// GlucalogError naming the file when the identifier or the name cannot be part of
// a file name, saying so when no folder is set, and naming the folder when it does
// not exist or is no folder: the user chose it, so it is never created here.
QString reportBaseName(const QString &folder, const QString &patientId, const QString &patientName,
                       DateTime dataTimeStamp, const TextTable &texts);
// "<base>_<n>.jpg", n counting pages from 1.
QString reportPictureName(const QString &baseName, int page);
// "<base>.pdf"
QString reportPdfName(const QString &baseName);

// The printer a job goes to: the settings' index into the printer list, -1 the
// system default. Throws GlucalogError before any job when no printer is
// installed or the index names none; printing must never turn into a file.
QString chooseReportPrinter(const QStringList &printers, const QString &defaultPrinter, int index);

} // namespace glucalog
