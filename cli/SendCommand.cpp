// glucalog-cli send: the report screen's Send without a screen, so a clinic can
// script the upload after a download.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "report/FtpUpload.h"
#include "report/MailLink.h"
#include "report/ReportSender.h"
#include "store/Errors.h"

#include <QDir>
#include <QEventLoop>

namespace glucalog::cli {

namespace {

// Turns the sender's signals into one blocking call with an exit code: 0 when the send went
// through, 1 for an invalid FTP setting or a failed send. The local event loop does the waiting.
int uploadPictures(Context &ctx, const QStringList &pictures)
{
    const std::optional<FtpTarget> target = ftpTarget(ctx.settings);
    if (!target) {
        err() << ctx.texts.text(TextLine::FtpSettingInvalid) << Qt::endl;
        return 1;
    }
    // The report screen's sender, with the upload right after the login.
    ReportSender sender(ctx.texts);
    QEventLoop loop;
    SendResult result;
    // Both connections are made before login is called, so no signal can come ahead of its
    // handler. The lambdas hold references to locals of this function, which live until exec
    // returns.
    QObject::connect(&sender, &ReportSender::loggedIn, &sender, [&] { sender.upload(pictures); });
    QObject::connect(&sender, &ReportSender::finished, &loop, [&](const SendResult &r) {
        result = r;
        loop.quit();
    });
    sender.login(*target);
    loop.exec();
    // The count runs from the start of the list: with three pictures and uploaded at 2, the first
    // two paths are printed, also when the send failed after them. A script can so tell how far a
    // failed send got.
    for (int i = 0; i < result.uploaded; ++i)
        out() << QDir::toNativeSeparators(pictures[i]) << '\n';
    if (!result.notice.isEmpty())
        out() << result.notice << Qt::endl;
    if (!result.ok()) {
        err() << result.failure << Qt::endl;
        if (result.untrusted)
            err() << ctx.texts.text(TextLine::TrustHostHint) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int runTrustHost(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty())
        return usageError("trust-host", QStringLiteral("trust-host takes no arguments"));
    loadSettingsAndTexts(ctx);
    const std::optional<FtpTarget> target = ftpTarget(ctx.settings);
    if (!target) {
        err() << ctx.texts.text(TextLine::FtpSettingInvalid) << Qt::endl;
        return 1;
    }
    // Plain FTP has no host key or certificate to take a fingerprint from, so the command stops
    // before it sets up a connection.
    if (target->protocol == TransferProtocol::Ftp) {
        err() << ctx.texts.text(TextLine::NoServerIdentity) << Qt::endl;
        return 1;
    }
    FtpConnection connection(*target);
    QString fingerprint, reason;
    if (!connection.identify(fingerprint, reason)) {
        err() << ftpLoginFailedMessage(ctx.texts, reason) << Qt::endl;
        return 1;
    }
    // Printed before it is stored, so the user has seen the value even if storing it throws.
    out() << fingerprint << Qt::endl;
    storeHostFingerprint(ctx.paths, fingerprint);
    out() << ctx.texts.text(TextLine::FingerprintStored) << Qt::endl;
    return 0;
}

int runSend(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--patient")}, args, error))
        return usageError("send", error);
    if (args.json)
        return usageError("send", QStringLiteral("send has no --json"));
    loadSettingsAndTexts(ctx);
    // Every transfer kind needs the folder, mail included, because the pictures are drawn into it
    // before the switch. The exception ends in main, which prints its message and returns 1.
    if (ctx.settings.transferFolder.isEmpty())
        throw GlucalogError(ctx.texts.text(TextLine::TransferFolderNotSet));
    const QStringList pictures = drawReportFiles(ctx, args.file, optionValue(args, "--patient"), std::nullopt,
                                                 ctx.settings.transferFolder, QString());
    const SettingManager &s = ctx.settings;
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
    // A kind other than 0, 1 or 2 still leaves the drawn files in the folder and lists their
    // paths, without the closing Saved line.
    default:
        for (const QString &picture : pictures)
            out() << QDir::toNativeSeparators(picture) << '\n';
        out().flush();
        return 0;
    }
}

} // namespace glucalog::cli
