/*
 * Delivers a command's output and protects the files it was made from. With an output file,
 * writeCommandOutput runs checkOutputFile and then saves; without one the bytes go to standard
 * output. A failed write there is not reported on the spot but stays in the stream's error flag,
 * so finishStandardOutput must run after the command to turn it into exit code 1.
 */
#include "cli/OutputRules.h"

#include "store/Errors.h"
#include "store/Paths.h"
#include "store/SafeSave.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace glucalog::cli {

void checkOutputFile(const Context &ctx, const QString &output, const QStringList &inputs)
{
    struct stat target = {};
    if (::stat(QFile::encodeName(output).constData(), &target) != 0)
        return; // a new file: nothing to lose
    const QString shown = QDir::toNativeSeparators(output);
    if (!S_ISREG(target.st_mode))
        throw GlucalogError(QStringLiteral("Could not write \"%1\": it is not a regular file").arg(shown));
    QStringList read = inputs;
    read << ctx.paths.settingsFile() << findFileIgnoringCase(ctx.paths.defaultPatientFile());
    for (const QString &input : read) {
        // Inputs with an empty name or that cannot be found are passed over.
        struct stat st = {};
        if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &st) == 0 && st.st_dev == target.st_dev
            && st.st_ino == target.st_ino)
            throw GlucalogError(QStringLiteral("Could not write \"%1\": it is the input \"%2\".")
                                    .arg(shown, QDir::toNativeSeparators(input)));
    }
}

int finishStandardOutput(int code)
{
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    out().flush();
    const bool streamFailed = out().status() != QTextStream::Ok;
    int error = streamFailed ? errno : 0;
    if (std::fflush(stdout) != 0 && error == 0)
        error = errno;
    // ferror also catches an earlier fwrite that failed although this last flush succeeded.
    if (!streamFailed && !std::ferror(stdout))
        return code;
    err() << "Could not write the output"
          << (error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString())
          << Qt::endl;
    return 1;
}

void writeCommandOutput(const Context &ctx, const QByteArray &bytes, const std::optional<QString> &outFile,
                        const QStringList &inputs)
{
    if (outFile) {
        checkOutputFile(ctx, *outFile, inputs);
        saveFileAtomically(*outFile, bytes);
        return;
    }
    // Text still waiting in out() has to leave before the raw bytes, or the order would be wrong.
    out().flush();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace glucalog::cli
