#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace glucalog {

// A store of secrets by service and key: the system keyring, or a fake in tests.
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;

    // False, with error set, when the store cannot be reached. Otherwise true, with
    // out holding the secret, or nullopt when none is stored under that key.
    virtual bool read(const QString &service, const QString &key, std::optional<QString> &out,
                      QString &error) = 0;
    // False, with error set, when the secret could not be stored.
    virtual bool write(const QString &service, const QString &key, const QString &value,
                       QString &error) = 0;
};

// The system keyring (Secret Service) through QtKeychain. Each call waits for its job
// in a local event loop, so a QCoreApplication must exist.
class KeychainBackend : public SecretBackend
{
public:
    bool read(const QString &service, const QString &key, std::optional<QString> &out,
              QString &error) override;
    bool write(const QString &service, const QString &key, const QString &value,
               QString &error) override;
};

// Keeps passwords in a secret backend. When the backend cannot store one, the vault
// keeps it for the running program only (the session copy), and later reads return
// that copy; it is never put anywhere else. The backend is asked once per password:
// its answer (a password or none) is kept for the running program, and so is what
// was written to it.
class PasswordVault
{
public:
    explicit PasswordVault(SecretBackend &backend) : m_backend(backend) {}

    enum class Status { Found, NotFound, Unavailable };
    struct ReadResult
    {
        Status status = Status::NotFound;
        QString value;  // the password when found
        QString error;  // why the backend could not be reached
    };

    ReadResult read(const QString &service, const QString &key);
    // True when the backend stored the value. Otherwise false with error set, and the
    // value is kept as the session copy.
    bool write(const QString &service, const QString &key, const QString &value, QString &error);
    bool hasSessionCopy(const QString &service, const QString &key) const;
    // Whether a read would be answered without asking the backend.
    bool knows(const QString &service, const QString &key) const;

private:
    static QString slot(const QString &service, const QString &key);

    SecretBackend &m_backend;
    QHash<QString, QString> m_session;
    QHash<QString, std::optional<QString>> m_answers; // what the backend said or took
};

} // namespace glucalog
