#pragma once

#include <QDateTime>
#include <QDir>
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

// A reading file's text of n readings, five hours apart from 2026-03-01 07:00.
inline QByteArray readingLines(int n)
{
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(7, 0)).addSecs(i * 5 * 3600);
        text += at.toString("yyyy-MM-dd HH:mm").toUtf8() + "," + QByteArray::number(80 + i).rightJustified(6)
                + ",       ,                   \r\n";
    }
    return text;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A patient filed as the program files one: "UserList/<id>.Inf" and the folder
// "<id>_<name>" with its copy "pat.Inf". Returns the folder.
inline QString addPatientFolder(const QString &saveFolder, const QString &id, const QString &name)
{
    const QString folder = saveFolder + "/" + id + "_" + name;
    EXPECT_TRUE(QDir().mkpath(folder) && QDir().mkpath(saveFolder + "/UserList"));
    const QByteArray record = "[Patient Info]\r\nID=" + id.toUtf8() + "\r\nName=" + name.toUtf8() + "\r\n";
    writeFile(saveFolder + "/UserList/" + id + ".Inf", record);
    writeFile(folder + "/pat.Inf", record);
    return folder;
}

} // namespace glucalog::test
