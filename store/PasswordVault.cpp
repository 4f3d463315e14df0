#include "store/PasswordVault.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace glucalog {

namespace {

// Runs a keychain job to its end; true when it finished without error.
bool runJob(QKeychain::Job &job, QString &error)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // a password file in clear text is what we avoid
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
    if (!done) {
        // The program is ending (its loops were told to quit): no answer came.
        error = QStringLiteral("the keyring did not answer");
        return false;
    }
    if (job.error() == QKeychain::NoError)
        return true;
    error = job.errorString();
    if (error.isEmpty())
        error = QStringLiteral("keyring error %1").arg(int(job.error()));
    return false;
}

} // namespace

bool KeychainBackend::read(const QString &service, const QString &key, std::optional<QString> &out,
                           QString &error)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    out.reset();
    if (runJob(job, error)) {
        out = job.textData();
        return true;
    }
    if (job.error() == QKeychain::EntryNotFound) {
        error.clear();
        return true;
    }
    return false;
}

bool KeychainBackend::write(const QString &service, const QString &key, const QString &value,
                            QString &error)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(value);
    return runJob(job, error);
}

QString PasswordVault::slot(const QString &service, const QString &key)
{
    return service + QChar(0) + key;
}

PasswordVault::ReadResult PasswordVault::read(const QString &service, const QString &key)
{
    ReadResult result;
    // A session copy exists only because the backend refused it, so it is newer
    // than anything the backend holds.
    const auto session = m_session.constFind(slot(service, key));
    if (session != m_session.constEnd()) {
        result.status = Status::Found;
        result.value = *session;
        return result;
    }
    std::optional<QString> value;
    const auto answer = m_answers.constFind(slot(service, key));
    if (answer != m_answers.constEnd()) {
        value = *answer;
    } else {
        // Not kept when unreachable: the keyring may be up by the next need.
        if (!m_backend.read(service, key, value, result.error)) {
            result.status = Status::Unavailable;
            return result;
        }
        m_answers.insert(slot(service, key), value);
    }
    result.error.clear();
    if (value) {
        result.status = Status::Found;
        result.value = *value;
    }
    return result;
}

bool PasswordVault::write(const QString &service, const QString &key, const QString &value,
                          QString &error)
{
    if (m_backend.write(service, key, value, error)) {
        m_session.remove(slot(service, key));
        m_answers.insert(slot(service, key), value);
        return true;
    }
    m_session.insert(slot(service, key), value);
    return false;
}

bool PasswordVault::hasSessionCopy(const QString &service, const QString &key) const
{
    return m_session.contains(slot(service, key));
}

bool PasswordVault::knows(const QString &service, const QString &key) const
{
    return m_session.contains(slot(service, key)) || m_answers.contains(slot(service, key));
}

} // namespace glucalog
