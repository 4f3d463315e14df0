#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace glucalog::test {

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built glucalog-cli with a program folder of the test's own.
inline CliResult runCli(const QString &home, QStringList args, int timeoutMs = 20000)
{
    args.prepend(home);
    args.prepend(QStringLiteral("--home"));
    QProcess process;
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
