#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>

namespace glucalog::test {

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built glucalog-cli with a program folder of the test's own. Held to
// file modes, it runs without the capabilities that let root write anywhere
// (tests run as root in containers), as a user of an installed program does.
inline CliResult runCli(const QString &home, QStringList args, int timeoutMs = 20000, bool heldToFileModes = false)
{
    args.prepend(home);
    args.prepend(QStringLiteral("--home"));
    QProcess process;
    if (heldToFileModes) {
        process.setChildProcessModifier([] {
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
    }
    process.start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"), args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace glucalog::test
