#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

// A home and XDG folders of the test program's own, made fresh for each run and
// removed at its end, so that nothing a test or a program it starts writes
// (Qt's file-dialog history, settings, the single-instance lock, caches) lands
// in the user's home. Construct it first in main, before the application. A
// test program started by another one (a saving child that the test kills)
// keeps the home it inherits, so that nothing is left behind.
class TestHome
{
public:
    TestHome()
    {
        if (qEnvironmentVariableIsSet("GLUCALOG_TEST_HOME"))
            return;
        m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/glucalog-test-home-XXXXXX"));
        if (!m_root->isValid()) {
            std::fprintf(stderr, "no temporary home: %s\n", qPrintable(m_root->errorString()));
            std::exit(1);
        }
        use("HOME", "home");
        use("XDG_CONFIG_HOME", "config");
        use("XDG_DATA_HOME", "data");
        use("XDG_CACHE_HOME", "cache");
        use("XDG_STATE_HOME", "state");
        // Qt refuses a runtime folder that others may enter.
        use("XDG_RUNTIME_DIR", "runtime");
        QFile::setPermissions(m_root->filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("GLUCALOG_TEST_HOME", QFile::encodeName(m_root->path()));
    }
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

private:
    void use(const char *variable, const char *folder)
    {
        const QString path = m_root->filePath(QLatin1String(folder));
        if (!QDir().mkpath(path)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            std::exit(1);
        }
        qputenv(variable, QFile::encodeName(path));
    }

    std::unique_ptr<QTemporaryDir> m_root;
};
