// glucalog-cli send: the report screen's Send without a screen, so a clinic can
// script the upload after a download.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "report/FtpUpload.h"
#include "report/MailLink.h"
#include "store/Errors.h"

#include <QDir>

namespace glucalog::cli {

namespace {

// Uploads the drawn pictures over one FTP session and returns 0 only when the login worked and
// outcome.ok() holds. A bad target, a refused login or a failed transfer writes its message to
// err() and returns 1.
int uploadPictures(Context &ctx, const QStringList &pictures)
{
    const std::optional<FtpTarget> target = ftpTarget(ctx.settings);
    if (!target) {
        err() << ctx.texts.text(TextLine::FtpSettingInvalid) << Qt::endl;
        return 1;
    }
    // Declared outside the inner block so the result outlives the connection, which is destroyed
    // before anything is reported.
    FtpUploadOutcome outcome;
    {
        FtpConnection connection(*target);
        QString reason;
        if (!connection.login(reason)) {
            err() << ftpLoginFailedMessage(ctx.texts, reason) << Qt::endl;
            return 1;
        }
        outcome = glucalog::uploadPictures(connection, pictures);
    } // logs out and closes
    // The uploaded count is read as a run from the front of the list: with three pictures and a
    // count of 2, pictures[0] and pictures[1] are printed.
    for (int i = 0; i < outcome.uploaded; ++i)
        out() << QDir::toNativeSeparators(pictures[i]) << '\n';
    out() << ctx.texts.text(TextLine::FtpUploadFinished) << Qt::endl;
    if (!outcome.ok()) {
        err() << ftpTransferFailedMessage(ctx.texts, outcome) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int runSend(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--patient")}, args, error))
        return usageError("send", error);
    if (args.json)
        return usageError("send", QStringLiteral("send has no --json"));
    loadSettingsAndTexts(ctx);
    // Checked before drawing, because the pictures are drawn into this folder. The throw ends in
    // main, which prints the message and exits with 1.
    if (ctx.settings.transferFolder.isEmpty())
        throw GlucalogError(ctx.texts.text(TextLine::TransferFolderNotSet));
    const QStringList pictures = drawReportFiles(ctx, args.file, optionValue(args, "--patient"), std::nullopt,
                                                 ctx.settings.transferFolder, QString());
    const SettingManager &s = ctx.settings;
    // The pictures are on disk by now for every kind. Kind 0 prints just the mail link, kind 1
    // uploads, kind 2 lists the files and adds the saved text, and any other value only lists
    // them.
    switch (s.transferKind) {
    case 0:
        out() << mailtoLink(s.mailTo, s.mailSubject, s.mailMessage) << Qt::endl;
        return 0;
    case 1:
        return uploadPictures(ctx, pictures);
    case 2:
        for (const QString &picture : pictures)
            out() << QDir::toNativeSeparators(picture) << '\n';
        out() << ctx.texts.text(TextLine::Saved) << '.' << Qt::endl;
        return 0;
    default:
        for (const QString &picture : pictures)
            out() << QDir::toNativeSeparators(picture) << '\n';
        out().flush();
        return 0;
    }
}

} // namespace glucalog::cli
