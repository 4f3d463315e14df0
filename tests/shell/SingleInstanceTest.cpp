/*
 * One copy per folder: acquire() fails while another object holds the lock, and succeeds once that
 * object is destroyed or its process is gone.
 */
#include "shell/SingleInstance.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        ASSERT_TRUE(first.acquire());
        SingleInstance second(dir.path());
        EXPECT_FALSE(second.acquire());
    }
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstance, LockOfACrashedCopyDoesNotBlock)
{
    QTemporaryDir dir;
    SingleInstance probe(dir.path());
    // What a copy that died leaves behind: its lock file naming a process that is gone.
    QFile stale(probe.lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The last line is this machine's own name, as a process number means something only on its
    // own machine.
    stale.write("999999\nGlucalog\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_TRUE(probe.acquire());
}
