#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace glucalog::test {

// pyftpdlib on a loopback port it picks itself, with a temporary folder, for as
// long as the object lives. With a refused name it answers 550 to storing that
// file, or with Refusal::Drop starts its transfer, closes the data connection
// and falls silent.
class FtpServer
{
public:
    static constexpr const char *kUser = "clinic";
    static constexpr const char *kPassword = "pa ss:w@rd/1";

    enum class Refusal { Reply550, Drop };
    explicit FtpServer(const QString &refusedName = {}, Refusal refusal = Refusal::Reply550);
    ~FtpServer();

    // Starts the server and waits until it listens; false with the reason when
    // it does not come up.
    bool start(QString &error);

    int port() const { return m_port; }
    QString hostSetting() const; // "127.0.0.1:<port>"
    QString folder() const { return m_folder.path(); }
    QByteArray remoteFile(const QString &name) const;
    bool hasRemoteFile(const QString &name) const;

    // Sessions and logins the server saw after it came up.
    int connections();
    int logins();
    QString log();

private:
    bool probe();
    int count(const QString &needle);

    QString m_refusedName;
    Refusal m_refusal;
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
    int m_probeSessions = 0;
};

} // namespace glucalog::test
