#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace glucalog::test {

// A CUPS scheduler with a queue on the cups-pdf driver as the default printer,
// for the whole test program: a private cupsd on a socket in a temporary folder
// (CUPS_SERVER points the program there), which only root can start. Jobs land
// as PDF files in a folder of that temporary folder.
class CupsServer : public ::testing::Environment
{
public:
    static CupsServer *instance();

    void SetUp() override;
    void TearDown() override;

    bool ready() const { return m_ready; }
    // Why there is no printer, when there is none.
    QString reason() const { return m_reason; }
    QString queue() const { return QStringLiteral("GlucalogPDF"); }

    // Jobs the scheduler has accepted on the queue, finished or not.
    int jobCount() const;
    // Waits (up to a minute) until the queue is idle and a PDF written at or after
    // `since` is in the output folder; returns it, or an empty text.
    QString waitForPdf(const QDateTime &since) const;

private:
    bool startPrivate();
    bool makeServerBin(const QString &bin);
    bool addQueue();
    // Runs a CUPS tool; false with its output in m_reason when it fails.
    bool run(const QString &program, const QStringList &args, QString *output = nullptr) const;

    bool m_ready = false;
    mutable QString m_reason;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QString m_outputDir;
};

} // namespace glucalog::test

// Skips the test, saying why, when the machine has no CUPS to print on.
#define REQUIRE_CUPS()                                                                                       \
    do {                                                                                                     \
        if (!::glucalog::test::CupsServer::instance()->ready())                                              \
            GTEST_SKIP() << "no CUPS printer: " << ::glucalog::test::CupsServer::instance()->reason().toStdString(); \
    } while (false)
