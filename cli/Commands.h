#pragma once

#include "cli/CliSupport.h"

#include <QStringList>

#include <optional>

namespace glucalog::cli {

// Commands kept in their own files. Each gets the arguments after its name and
// returns the exit code.
int runDownload(Context &ctx, const QStringList &args);
int runSendId(Context &ctx, const QStringList &args);
int runSendClock(Context &ctx, const QStringList &args);

// The patient list as its screen shows it: patients folded, newest first.
int runPatients(Context &ctx, const QStringList &args);

// A patient's readings over all its reading files, each once, or its months.
int runHistory(Context &ctx, const QStringList &args);

// The statistics of a reading file or a history, and its readings as CSV.
int runStats(Context &ctx, const QStringList &args);
int runExport(Context &ctx, const QStringList &args);

// The report's page sequence (--pages), or its pages as JPEG pictures or one
// PDF (--jpeg, --pdf; these need a QApplication).
int runReport(Context &ctx, const QStringList &args);

// Draws the report of a reading file as the report screen exports it: the
// pictures into jpegDir, or else one PDF; the layout defaults to the settings'.
// Returns the files written; throws GlucalogError when that fails.
QStringList drawReportFiles(Context &ctx, const QString &readingFile, const std::optional<QString> &patientId,
                            const std::optional<QString> &layoutName, const QString &jpegDir, const QString &pdfFile);

// The report of a reading file as `report --pdf` writes it, in the settings'
// layout, and its title. Throws GlucalogError.
QByteArray drawReportPdf(Context &ctx, const QString &readingFile, const std::optional<QString> &patientId,
                         QString &title);

// The same for a patient's history over the whole days of window.
QByteArray drawHistoryReportPdf(Context &ctx, const QString &patientId, const ChartWindow &window, QString &title);

// The readings, and optionally the report, as an HL7 FHIR R4 bundle (JSON).
int runFhir(Context &ctx, const QStringList &args);

// Send as the report screen does it, headless: the pictures into the transfer
// folder, then the mail link printed, the FTP upload or nothing more.
int runSend(Context &ctx, const QStringList &args);
// Learns the identity of the FTPS or SFTP server of the settings, prints its
// fingerprint and stores it as the one trusted; logs in nowhere.
int runTrustHost(Context &ctx, const QStringList &args);

} // namespace glucalog::cli
