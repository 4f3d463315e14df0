/*
 * Settles where a report's output goes before anything is written or printed. reportBaseName
 * checks the patient's details and the transfer folder and gives the common stem, from which the
 * picture and PDF names are made. chooseReportPrinter does the like for paper, and both throw
 * GlucalogError instead of falling back to another target.
 */
#include "report/ReportFiles.h"

#include "store/Errors.h"
#include "store/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace glucalog {

QString reportBaseName(const QString &folder, const QString &patientId, const QString &patientName,
                       DateTime dataTimeStamp, const TextTable &texts)
{
    if (folder.isEmpty())
        throw GlucalogError(texts.text(TextLine::TransferFolderNotSet));
    const QString stem = patientId + QLatin1Char('_') + patientName + QLatin1Char('_')
                         + dt::format(dataTimeStamp, QStringLiteral("yyyymmddhhnnss"));
    // Built before the checks because the refusal below names the first picture, "<base>_1.jpg".
    const QString base = joinPath(folder, stem);
    // The editor keeps an empty name: "<id>__<stamp>" then, as the rule gives.
    if (!isSafePathComponent(patientId) || (!patientName.isEmpty() && !isSafePathComponent(patientName)))
        throw GlucalogError(QStringLiteral("Could not write \"%1\": the patient's identifier or name "
                                           "cannot be part of a file name.")
                                .arg(QDir::toNativeSeparators(reportPictureName(base, 1))));
    // Asked before the missing-folder check: a plain file of that name also fails isDir() and
    // would be reported as not existing.
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        throw GlucalogError(texts.text(TextLine::TransferFolderNotAFolder).arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo(folder).isDir())
        throw GlucalogError(QStringLiteral("The transfer folder \"%1\" does not exist.")
                                .arg(QDir::toNativeSeparators(folder)));
    return base;
}

QString reportPictureName(const QString &baseName, int page)
{
    // Both places are filled in one pass, so a "%2" in the folder or name is not replaced by the
    // page number.
    return QStringLiteral("%1_%2.jpg").arg(baseName, QString::number(page));
}

QString reportPdfName(const QString &baseName)
{
    return baseName + QStringLiteral(".pdf");
}

QString chooseReportPrinter(const QStringList &printers, const QString &defaultPrinter, int index)
{
    if (printers.isEmpty())
        throw GlucalogError(QStringLiteral("No printer is installed."));
    if (index == -1) {
        // The default must also be in the list, since the system may name a printer that is not
        // there.
        if (defaultPrinter.isEmpty() || !printers.contains(defaultPrinter))
            throw GlucalogError(QStringLiteral("There is no default printer."));
        return defaultPrinter;
    }
    // The index counts from 0 but the message from 1: index 3 with three printers is reported as
    // number 4.
    if (index < 0 || index >= printers.size())
        throw GlucalogError(QStringLiteral("The printer chosen in the settings (number %1) is not installed.")
                                .arg(index + 1));
    return printers.at(index);
}

} // namespace glucalog
