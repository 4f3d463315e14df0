#include "report/FtpUpload.h"

#include "store/Settings.h"
#include "store/TextTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <type_traits>

namespace glucalog {

namespace {

// "name", "name:port", "[v6]" or "[v6]:port"; the host never holds anything that
// would change the URL it goes into.
bool splitHost(const QString &setting, int defaultPort, QString &host, int &port)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9._-]+))(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch m = form.match(setting.trimmed());
    if (!m.hasMatch())
        return false;
    if (!m.captured(1).isEmpty()) {
        host = QLatin1Char('[') + m.captured(1) + QLatin1Char(']');
    } else {
        host = m.captured(2);
    }
    port = defaultPort;
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

} // namespace

namespace {

// A library loaded with dlopen, and its functions looked up by name. error()
// says why the library or a function is missing; empty when all were found.
class Library
{
public:
    explicit Library(const char *name) : m_name(QLatin1String(name)), m_handle(dlopen(name, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            m_error = QString::fromLocal8Bit(dlerror());
    }

    bool loaded() const { return m_handle != nullptr; }

    template <typename Function>
    void find(Function &function, const char *symbol)
    {
        function = reinterpret_cast<Function>(dlsym(m_handle, symbol));
        if (!function && m_error.isEmpty())
            m_error = QStringLiteral("%1 lacks a function the program needs").arg(m_name);
    }

    const QString &error() const { return m_error; }

private:
    QString m_name;
    void *m_handle;
    QString m_error;
};

} // namespace

// libcurl and the many libraries it pulls in would slow every start, and only
// sending needs them: they are loaded at the first connection.
struct CurlApi
{
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) setopt;
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_strerror) strerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_version_info) versionInfo;
    QString loadError; // empty when every function was found

    CurlApi()
    {
        Library library("libcurl.so.4");
        if (!library.loaded()) {
            loadError = library.error();
            return;
        }
        decltype(&curl_global_init) globalInit;
        library.find(globalInit, "curl_global_init");
        library.find(easyInit, "curl_easy_init");
        library.find(easyCleanup, "curl_easy_cleanup");
        library.find(setopt, "curl_easy_setopt");
        library.find(perform, "curl_easy_perform");
        library.find(strerror, "curl_easy_strerror");
        library.find(slistAppend, "curl_slist_append");
        library.find(slistFreeAll, "curl_slist_free_all");
        library.find(versionInfo, "curl_version_info");
        loadError = library.error();
        if (!loadError.isEmpty())
            return;
        // The library stays loaded for the rest of the run.
        globalInit(CURL_GLOBAL_DEFAULT);
    }
};

// The OpenSSL that libcurl runs on, for checking a certificate the system's
// authorities do not sign against the fingerprint trusted: loaded with libcurl's
// own TLS library, and only when libcurl says it uses that one.
struct OpenSslApi
{
    decltype(&SSL_CTX_set_verify) ctxSetVerify;
    decltype(&SSL_CTX_set_cert_verify_callback) ctxSetCertVerifyCallback;
    decltype(&SSL_CTX_set_default_verify_paths) ctxSetDefaultVerifyPaths;
    decltype(&SSL_CTX_get0_param) ctxGet0Param;
    decltype(&X509_VERIFY_PARAM_set1_host) paramSet1Host;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) paramSet1IpAsc;
    decltype(&X509_verify_cert) verifyCert;
    decltype(&X509_STORE_CTX_get0_cert) storeGet0Cert;
    decltype(&X509_STORE_CTX_set_error) storeSetError;
    decltype(&i2d_X509) toDer;
    QString loadError;

    explicit OpenSslApi(const CurlApi &curl)
    {
        const curl_version_info_data *info = curl.versionInfo(CURLVERSION_NOW);
        const QByteArray tls = info && info->ssl_version ? QByteArray(info->ssl_version) : QByteArray();
        if (!tls.startsWith("OpenSSL/3.")) {
            loadError = QStringLiteral("this libcurl uses %1, not OpenSSL 3, and cannot check the server's certificate")
                            .arg(tls.isEmpty() ? QStringLiteral("no TLS library") : QString::fromLatin1(tls));
            return;
        }
        Library library("libssl.so.3");
        if (!library.loaded()) {
            loadError = library.error();
            return;
        }
        library.find(ctxSetVerify, "SSL_CTX_set_verify");
        library.find(ctxSetCertVerifyCallback, "SSL_CTX_set_cert_verify_callback");
        library.find(ctxSetDefaultVerifyPaths, "SSL_CTX_set_default_verify_paths");
        library.find(ctxGet0Param, "SSL_CTX_get0_param");
        library.find(paramSet1Host, "X509_VERIFY_PARAM_set1_host");
        library.find(paramSet1IpAsc, "X509_VERIFY_PARAM_set1_ip_asc");
        library.find(verifyCert, "X509_verify_cert");
        library.find(storeGet0Cert, "X509_STORE_CTX_get0_cert");
        library.find(storeSetError, "X509_STORE_CTX_set_error");
        library.find(toDer, "i2d_X509");
        loadError = library.error();
    }
};

// What the identity callbacks compare and what they saw, for one connection.
struct IdentityCheck
{
    const OpenSslApi *ssl = nullptr;
    QString trusted;
    QByteArray host; // the certificate must name it when an authority signs it
    bool probe = false; // refuse every identity: it is only to be learnt
    QString seen;
    bool refused = false;
};

namespace {

const CurlApi &curlApi()
{
    // Built once, at the first call. A failed load is kept as well and is not tried again until
    // the program restarts.
    static const CurlApi api;
    return api;
}

const OpenSslApi &openSslApi()
{
    static const OpenSslApi api(curlApi());
    return api;
}

int checkHostKey(void *data, int, const char *key, size_t length)
{
    auto *check = static_cast<IdentityCheck *>(data);
    check->seen = sshKeyFingerprint(QByteArray(key, qsizetype(length)));
    if (!check->probe && !check->trusted.isEmpty() && sameFingerprint(check->seen, check->trusted))
        return CURLKHMATCH_OK;
    check->refused = true;
    return CURLKHMATCH_MISMATCH;
}

// The whole decision on the server's certificate, during the handshake and so
// before the login: a chain to an authority of the system for this host name,
// or else the very certificate trusted.
int checkCertificate(X509_STORE_CTX *store, void *data)
{
    auto *check = static_cast<IdentityCheck *>(data);
    const OpenSslApi &ssl = *check->ssl;
    X509 *leaf = ssl.storeGet0Cert(store);
    if (!leaf) {
        check->refused = true;
        return 0;
    }
    const int length = ssl.toDer(leaf, nullptr);
    QByteArray der(std::max(length, 0), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    if (length <= 0 || ssl.toDer(leaf, &out) != length) {
        check->refused = true;
        return 0;
    }
    check->seen = certificateFingerprint(der);
    if (check->probe) {
        check->refused = true;
        return 0;
    }
    if (ssl.verifyCert(store) == 1)
        return 1;
    if (!check->trusted.isEmpty() && sameFingerprint(check->seen, check->trusted)) {
        ssl.storeSetError(store, X509_V_OK);
        return 1;
    }
    check->refused = true;
    return 0;
}

CURLcode prepareTls(CURL *, void *context, void *data)
{
    auto *check = static_cast<IdentityCheck *>(data);
    const OpenSslApi &ssl = *check->ssl;
    auto *ctx = static_cast<SSL_CTX *>(context);
    ssl.ctxSetDefaultVerifyPaths(ctx);
    X509_VERIFY_PARAM *param = ssl.ctxGet0Param(ctx);
    unsigned char address[16];
    if (inet_pton(AF_INET, check->host.constData(), address) == 1
        || inet_pton(AF_INET6, check->host.constData(), address) == 1)
        ssl.paramSet1IpAsc(param, check->host.constData());
    else
        ssl.paramSet1Host(param, check->host.constData(), size_t(check->host.size()));
    ssl.ctxSetVerify(ctx, SSL_VERIFY_PEER, nullptr);
    ssl.ctxSetCertVerifyCallback(ctx, checkCertificate, check);
    return CURLE_OK;
}

// Holds bare pointers into upload's stack frame, so it is valid only while that transfer runs.
struct ReadState
{
    QFile *file;
    const FtpConnection::Progress *progress;
};

size_t readFile(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *state = static_cast<ReadState *>(userdata);
    // At the end of the file this reads 0 bytes, which tells libcurl that the data is complete. A
    // read error is negative and must not be passed on as a huge size.
    const qint64 n = state->file->read(buffer, qint64(size * count));
    if (n < 0)
        return CURL_READFUNC_ABORT;
    // Counts bytes handed to libcurl, which may run ahead of what the server has received.
    if (*state->progress)
        (*state->progress)(state->file->pos());
    return size_t(n);
}

// libcurl hands each server reply line here; the last one says why a command failed.
size_t keepReply(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *reply = static_cast<QByteArray *>(userdata);
    const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
    if (!line.isEmpty())
        *reply = line;
    // Any other number would make libcurl abort the transfer, so blank lines are reported as taken
    // too.
    return size * count;
}

} // namespace

std::optional<FtpTarget> ftpTarget(const SettingManager &settings)
{
    FtpTarget target;
    if (settings.transferProtocol < 0 || settings.transferProtocol > 2)
        return std::nullopt;
    target.protocol = TransferProtocol(settings.transferProtocol);
    if (settings.ftpHost.trimmed().isEmpty() || settings.ftpUser.isEmpty())
        return std::nullopt;
    const int defaultPort = target.protocol == TransferProtocol::Sftp ? 22 : 21;
    if (!splitHost(settings.ftpHost, defaultPort, target.host, target.port))
        return std::nullopt;
    target.user = settings.ftpUser;
    // The placeholder of an unset password is no password.
    if (settings.ftpPasswordStored)
        target.password = settings.ftpPassword;
    target.fingerprint = settings.hostFingerprint.trimmed();
    if (target.protocol == TransferProtocol::Sftp)
        target.keyFile = settings.sshKey.trimmed();
    return target;
}

QString sshKeyFingerprint(const QByteArray &hostKeyBlob)
{
    QByteArray base64 = QCryptographicHash::hash(hostKeyBlob, QCryptographicHash::Sha256).toBase64();
    while (base64.endsWith('='))
        base64.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(base64);
}

QString certificateFingerprint(const QByteArray &der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

namespace {

QString normalFingerprint(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("SHA256:"))) {
        while (text.endsWith(QLatin1Char('=')))
            text.chop(1);
        return text;
    }
    static const QLatin1String openSslLabel("sha256 Fingerprint=");
    if (text.startsWith(openSslLabel, Qt::CaseInsensitive))
        text = text.mid(openSslLabel.size());
    text.remove(QLatin1Char(':'));
    return text.toUpper();
}

} // namespace

bool sameFingerprint(const QString &a, const QString &b)
{
    const QString left = normalFingerprint(a);
    return !left.isEmpty() && left == normalFingerprint(b);
}

FtpConnection::FtpConnection(FtpTarget target) : m_target(std::move(target)), m_check(std::make_unique<IdentityCheck>())
{
    const QString scheme = m_target.protocol == TransferProtocol::Sftp ? QStringLiteral("sftp") : QStringLiteral("ftp");
    // An SFTP path starting "/~/" is the folder the login starts in.
    const QString folder = m_target.protocol == TransferProtocol::Sftp ? QStringLiteral("/~/") : QStringLiteral("/");
    m_root = QStringLiteral("%1://%2:%3%4").arg(scheme, m_target.host).arg(m_target.port).arg(folder).toUtf8();
    if (curlApi().loadError.isEmpty()) {
        m_api = &curlApi();
        m_curl = m_api->easyInit();
    }
    m_check->trusted = m_target.fingerprint;
    m_check->host = m_target.host.toUtf8();
    if (m_check->host.startsWith('['))
        m_check->host = m_check->host.mid(1, m_check->host.size() - 2);
}

FtpConnection::~FtpConnection()
{
    // Cleaning up the handle sends QUIT and closes the control connection.
    if (m_curl)
        m_api->easyCleanup(m_curl);
}

QString FtpConnection::temporaryName(const QString &name)
{
    return name + QStringLiteral(".part");
}

QString FtpConnection::failure(int code) const
{
    // libcurl keeps only the first message of a transfer in its buffer. In active
    // mode that is a harmless note on the listening socket, written at every
    // upload before any data moves: it says nothing about the failure, so the
    // message for the failure's code stands in for it.
    const QString reason = QString::fromUtf8(m_api->strerror(CURLcode(code)));
    const QString reply = QString::fromUtf8(m_lastReply);
    // FTP replies starting with 4 or 5 are refusals, e.g. "550 Permission denied"; libcurl's
    // detail is then left out.
    if (reply.startsWith(QLatin1Char('4')) || reply.startsWith(QLatin1Char('5')))
        return reason + QStringLiteral(": ") + reply; // the server's refusal says it all
    QString detail = QString::fromUtf8(m_error).trimmed();
    // Drops the note on the listening socket, and a detail that would only say the reason twice.
    if (detail.startsWith(QLatin1String("sa_addr inet_ntop()")) || detail == reason)
        detail.clear();
    QString text = detail.isEmpty() ? reason : reason + QStringLiteral(": ") + detail;
    if (!reply.isEmpty())
        text += QStringLiteral(" (the server's last reply: %1)").arg(reply);
    return text;
}

bool FtpConnection::connect(QString &reason)
{
    m_untrusted.reset();
    if (!m_api) {
        reason = QStringLiteral("libcurl could not be loaded: ") + curlApi().loadError;
        return false;
    }
    if (!m_curl) {
        reason = QStringLiteral("libcurl could not start");
        return false;
    }
    const QByteArray user = m_target.user.toUtf8();
    const QByteArray password = m_target.password.toUtf8();
    const QByteArray keyFile = m_target.keyFile.toUtf8();
    m_api->setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    m_api->setopt(m_curl, CURLOPT_HEADERFUNCTION, keepReply);
    m_api->setopt(m_curl, CURLOPT_HEADERDATA, &m_lastReply);
    m_api->setopt(m_curl, CURLOPT_USERNAME, user.constData());
    m_api->setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_target.waits.connectSeconds);
    m_api->setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_target.waits.replySeconds);
    // A transfer that stops moving ends after the same wait as a silent reply.
    m_api->setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_api->setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_target.waits.replySeconds);
    m_api->setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    switch (m_target.protocol) {
    case TransferProtocol::Ftp:
        m_api->setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        m_api->setopt(m_curl, CURLOPT_PASSWORD, password.constData());
        // The server's connection back, in active mode.
        m_api->setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, m_target.waits.connectSeconds * 1000);
        m_api->setopt(m_curl, CURLOPT_FTPPORT, "-");
        m_api->setopt(m_curl, CURLOPT_FTP_USE_EPRT, 0L);
        m_api->setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        break;
    case TransferProtocol::Ftps: {
        // Passive: a protected data channel in active mode fails with this libcurl,
        // and servers behind firewalls expect passive anyway.
        const OpenSslApi &ssl = openSslApi();
        if (!ssl.loadError.isEmpty()) {
            reason = ssl.loadError;
            return false;
        }
        m_check->ssl = &ssl;
        m_api->setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        m_api->setopt(m_curl, CURLOPT_PASSWORD, password.constData());
        m_api->setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        m_api->setopt(m_curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // TLS 1.2: servers that require the data channel to resume the control
        // channel's session (vsftpd's default) refuse data channels at random
        // under TLS 1.3, where libcurl keeps each data channel's ticket instead.
        m_api->setopt(m_curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        m_api->setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // The check is the program's own (prepareTls), not libcurl's.
        m_api->setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 0L);
        m_api->setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
        if (m_api->setopt(m_curl, CURLOPT_SSL_CTX_FUNCTION, prepareTls) != CURLE_OK) {
            reason = QStringLiteral("this libcurl cannot check the server's certificate");
            return false;
        }
        m_api->setopt(m_curl, CURLOPT_SSL_CTX_DATA, m_check.get());
        break;
    }
    case TransferProtocol::Sftp:
        m_api->setopt(m_curl, CURLOPT_PROTOCOLS_STR, "sftp");
        m_api->setopt(m_curl, CURLOPT_SSH_HOSTKEYFUNCTION, checkHostKey);
        m_api->setopt(m_curl, CURLOPT_SSH_HOSTKEYDATA, m_check.get());
        if (keyFile.isEmpty()) {
            m_api->setopt(m_curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            m_api->setopt(m_curl, CURLOPT_PASSWORD, password.constData());
        } else {
            // The public half is worked out from the private key.
            m_api->setopt(m_curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            m_api->setopt(m_curl, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
            m_api->setopt(m_curl, CURLOPT_SSH_PUBLIC_KEYFILE, "");
            m_api->setopt(m_curl, CURLOPT_KEYPASSWD, password.constData());
        }
        break;
    }

    // Log in (and set the type) without a transfer; the system type may be refused.
    curl_slist *commands = nullptr;
    if (m_target.protocol != TransferProtocol::Sftp) {
        commands = m_api->slistAppend(nullptr, "TYPE I");
        commands = m_api->slistAppend(commands, "*SYST");
    }
    m_api->setopt(m_curl, CURLOPT_URL, m_root.constData());
    m_api->setopt(m_curl, CURLOPT_NOBODY, 1L);
    m_api->setopt(m_curl, CURLOPT_QUOTE, commands);
    m_error[0] = 0;
    m_lastReply.clear();
    m_check->seen.clear();
    m_check->refused = false;
    const CURLcode code = m_api->perform(m_curl);
    m_api->setopt(m_curl, CURLOPT_QUOTE, nullptr);
    m_api->setopt(m_curl, CURLOPT_NOBODY, 0L);
    m_api->slistFreeAll(commands);
    if (code == CURLE_OK)
        return true;
    if (m_check->refused && !m_check->seen.isEmpty())
        m_untrusted = UntrustedServer{m_check->seen, !m_check->trusted.isEmpty()};
    reason = failure(code);
    return false;
}

bool FtpConnection::login(QString &reason)
{
    m_check->probe = false;
    return connect(reason);
}

bool FtpConnection::identify(QString &fingerprint, QString &reason)
{
    if (m_target.protocol == TransferProtocol::Ftp) {
        reason = QStringLiteral("plain FTP has no server identity");
        return false;
    }
    m_check->probe = true;
    const bool connected = connect(reason);
    m_check->probe = false;
    if (connected || !m_untrusted)
        return false;
    fingerprint = m_untrusted->fingerprint;
    m_untrusted.reset();
    return true;
}

bool FtpConnection::upload(const QString &localFile, const Progress &progress, QString &reason)
{
    if (!m_curl) {
        reason = QStringLiteral("not logged in");
        return false;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    const QString name = QFileInfo(localFile).fileName();
    // FTP appends, as its peers expect; the encrypted ways never leave a part of
    // a picture under its real name.
    const bool appending = m_target.protocol == TransferProtocol::Ftp;
    const QString sentName = appending ? name : temporaryName(name);
    const QByteArray url = m_root + QUrl::toPercentEncoding(sentName);
    curl_slist *rename = nullptr;
    if (m_target.protocol == TransferProtocol::Ftps) {
        // "*": a file not there yet is no failure; some servers rename over none.
        rename = m_api->slistAppend(rename, ("*DELE " + name).toUtf8().constData());
        rename = m_api->slistAppend(rename, ("RNFR " + sentName).toUtf8().constData());
        rename = m_api->slistAppend(rename, ("RNTO " + name).toUtf8().constData());
    } else if (m_target.protocol == TransferProtocol::Sftp) {
        // SFTP's rename refuses to replace a file. The names are quoted for
        // libcurl, relative to the folder the login starts in.
        const auto path = [](QString file) {
            file.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            file.replace(QLatin1Char('"'), QLatin1String("\\\""));
            return QLatin1Char('"') + file + QLatin1Char('"');
        };
        rename = m_api->slistAppend(rename, ("*rm " + path(name)).toUtf8().constData());
        rename = m_api->slistAppend(rename, ("rename " + path(sentName) + ' ' + path(name)).toUtf8().constData());
    }
    ReadState state{&file, &progress};
    m_api->setopt(m_curl, CURLOPT_URL, url.constData());
    m_api->setopt(m_curl, CURLOPT_UPLOAD, 1L);
    m_api->setopt(m_curl, CURLOPT_APPEND, long(appending));
    m_api->setopt(m_curl, CURLOPT_POSTQUOTE, rename);
    m_api->setopt(m_curl, CURLOPT_READFUNCTION, readFile);
    m_api->setopt(m_curl, CURLOPT_READDATA, &state);
    m_api->setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    m_error[0] = 0;
    m_lastReply.clear();
    const CURLcode code = m_api->perform(m_curl);
    m_api->setopt(m_curl, CURLOPT_READDATA, nullptr);
    m_api->setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
    m_api->slistFreeAll(rename);
    if (code != CURLE_OK) {
        reason = failure(code);
        // Neither SFTP nor a broken FTP data channel tells a full disk from a
        // server that went away.
        const bool refused = m_lastReply.startsWith('4') || m_lastReply.startsWith('5');
        if (!refused && (code == CURLE_SEND_ERROR || code == CURLE_SSH || code == CURLE_UPLOAD_FAILED
                         || code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR))
            reason += QStringLiteral(". The server stopped taking the file: it may have closed, or its disk may be full");
        return false;
    }
    return true;
}

// Stops at the first failure: uploaded then counts the files before it, and failedFile and reason
// describe the one that failed.
FtpUploadOutcome uploadPictures(FtpConnection &connection, const QStringList &files,
                                const FtpUploadProgress &progress)
{
    qint64 total = 0;
    for (const QString &f : files)
        total += QFileInfo(f).size();
    FtpUploadOutcome outcome;
    qint64 done = 0;
    for (int i = 0; i < files.size(); ++i) {
        const int picture = i + 1;
        if (progress)
            progress(picture, done, total);
        // Turns progress within a file into progress over all. With files of 100 and 300 bytes, 50
        // bytes into the second reports picture 2, 150 of 400.
        const FtpConnection::Progress fileProgress = [&](qint64 sent) {
            if (progress)
                progress(picture, done + sent, total);
        };
        if (!connection.upload(files[i], fileProgress, outcome.reason)) {
            outcome.failedFile = files[i];
            return outcome;
        }
        done += QFileInfo(files[i]).size();
        ++outcome.uploaded;
    }
    // The closing call reports the end. An empty list comes straight here with 0, 0 and 0, so a
    // receiver must not divide by the total unchecked.
    if (progress)
        progress(files.size(), done, total);
    return outcome;
}

QString ftpLoginFailedMessage(const TextTable &texts, const QString &reason)
{
    return texts.text(TextLine::FtpConnectFailed) + QLatin1Char('\n') + reason;
}

QString untrustedServerMessage(const TextTable &texts, const UntrustedServer &server, const QString &trusted)
{
    QStringList lines;
    if (server.changed) {
        lines << texts.text(TextLine::ServerIdentityChanged)
              << texts.text(TextLine::TrustedFingerprint).arg(trusted);
    } else {
        lines << texts.text(TextLine::ServerIdentityUnknown);
    }
    lines << texts.text(TextLine::ServerFingerprint).arg(server.fingerprint)
          << texts.text(TextLine::CompareFingerprint);
    return lines.join(QLatin1Char('\n'));
}

QString ftpTransferFailedMessage(const TextTable &texts, const FtpUploadOutcome &outcome)
{
    // Only the file's name is shown, without its folder; the reason gets a line of its own if
    // there is one.
    QString text = texts.text(TextLine::FtpTransferFailed) + QLatin1Char('\n')
        + QFileInfo(outcome.failedFile).fileName();
    if (!outcome.reason.isEmpty())
        text += QLatin1Char('\n') + outcome.reason;
    return text;
}

} // namespace glucalog
