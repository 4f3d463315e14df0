/*
 * Sends picture files to an FTP server through libcurl, which is loaded at run time. ftpTarget
 * turns the settings into a target, an FtpConnection is made from it, login opens the session, and
 * uploadPictures then sends the files one by one over the same handle. login must succeed before
 * upload, because it sets the credentials, timeouts and transfer mode the handle keeps. Errors
 * come back as a reason text, which the two message functions at the end put below a translated
 * line.
 */
#include "report/FtpUpload.h"

#include "store/Settings.h"
#include "store/TextTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <type_traits>

namespace glucalog {

namespace {

// Two limits in seconds, the third in milliseconds. They are long because curl_easy_setopt takes
// variable arguments and reads a long for these options; an int would not be converted.
constexpr long kConnectSeconds = 30;
constexpr long kReplySeconds = 60;
constexpr long kAcceptMs = 30000;

// "name", "name:port", "[v6]" or "[v6]:port"; the host never holds anything that
// would change the URL it goes into.
bool splitHost(const QString &setting, QString &host, int &port)
{
    // Group 1 is an IPv6 address without its brackets, group 2 a name or IPv4 address, group 3 the
    // port. The anchors make the whole text fit, so a slash or an @ is refused.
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
    // FTP's standard port, kept when the setting names none.
    port = 21;
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        // Five digits at most always fit an int, but can still be 0 or 99999, so the range is
        // checked too.
        port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

} // namespace

// libcurl and the many libraries it pulls in would slow every start, and only
// sending needs them: they are loaded at the first connection.
struct CurlApi
{
    // decltype takes only the signatures from curl's header and does not call the functions, so
    // the program needs no link to the library.
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) setopt;
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_strerror) strerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    QString loadError; // empty when every function was found

    CurlApi()
    {
        static constexpr char kLibrary[] = "libcurl.so.4";
        // RTLD_NOW resolves the library's symbols here, so a broken installation fails at loading
        // and not in the middle of a transfer.
        void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            loadError = QString::fromLocal8Bit(dlerror());
            return;
        }
        bool complete = true;
        // Casts each address to the type of the pointer it fills; one missing function leaves
        // complete false for good.
        const auto find = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            complete = complete && function;
        };
        decltype(&curl_global_init) globalInit;
        find(globalInit, "curl_global_init");
        find(easyInit, "curl_easy_init");
        find(easyCleanup, "curl_easy_cleanup");
        find(setopt, "curl_easy_setopt");
        find(perform, "curl_easy_perform");
        find(strerror, "curl_easy_strerror");
        find(slistAppend, "curl_slist_append");
        find(slistFreeAll, "curl_slist_free_all");
        // Has to come before the global initialisation, whose own pointer may be the missing one.
        if (!complete) {
            loadError = QStringLiteral("%1 lacks a function the program needs").arg(QLatin1String(kLibrary));
            return;
        }
        // The library stays loaded for the rest of the run.
        globalInit(CURL_GLOBAL_DEFAULT);
    }
};

namespace {

const CurlApi &curlApi()
{
    // Built once, at the first call. A failed load is kept as well and is not tried again until
    // the program restarts.
    static const CurlApi api;
    return api;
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

// Empty when host or user is missing or the host does not parse. A missing password is accepted,
// and the target then goes without one.
std::optional<FtpTarget> ftpTarget(const SettingManager &settings)
{
    FtpTarget target;
    if (settings.ftpHost.trimmed().isEmpty() || settings.ftpUser.isEmpty())
        return std::nullopt;
    if (!splitHost(settings.ftpHost, target.host, target.port))
        return std::nullopt;
    target.user = settings.ftpUser;
    // The placeholder of an unset password is no password.
    if (settings.ftpPasswordStored)
        target.password = settings.ftpPassword;
    return target;
}

FtpConnection::FtpConnection(FtpTarget target) : m_target(std::move(target))
{
    // Ends in a slash, so upload can append a file name directly.
    m_root = QStringLiteral("ftp://%1:%2/").arg(m_target.host).arg(m_target.port).toUtf8();
    // A constructor has no way to return the reason here, so a failed load just leaves the
    // pointers unset and login reports it.
    if (curlApi().loadError.isEmpty()) {
        m_api = &curlApi();
        m_curl = m_api->easyInit();
    }
}

FtpConnection::~FtpConnection()
{
    // Cleaning up the handle sends QUIT and closes the control connection.
    if (m_curl)
        m_api->easyCleanup(m_curl);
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

bool FtpConnection::login(QString &reason)
{
    // Asked before the handle, which is missing in this case too but for another reason.
    if (!m_api) {
        reason = QStringLiteral("libcurl could not be loaded: ") + curlApi().loadError;
        return false;
    }
    if (!m_curl) {
        reason = QStringLiteral("libcurl could not start");
        return false;
    }
    // libcurl copies text options, so these may end with the function. The error buffer and the
    // reply are used through their pointers and are therefore members.
    const QByteArray user = m_target.user.toUtf8();
    const QByteArray password = m_target.password.toUtf8();
    m_api->setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    m_api->setopt(m_curl, CURLOPT_HEADERFUNCTION, keepReply);
    m_api->setopt(m_curl, CURLOPT_HEADERDATA, &m_lastReply);
    m_api->setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    m_api->setopt(m_curl, CURLOPT_USERNAME, user.constData());
    m_api->setopt(m_curl, CURLOPT_PASSWORD, password.constData());
    m_api->setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    m_api->setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplySeconds);
    m_api->setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, kAcceptMs);
    // Keeps libcurl's timeouts from using signals, which would reach the whole program.
    m_api->setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // Active mode: the server connects back to this machine for the data, at the address the
    // control connection uses. With EPRT off, an IPv4 connection uses PORT straight away.
    m_api->setopt(m_curl, CURLOPT_FTPPORT, "-");
    m_api->setopt(m_curl, CURLOPT_FTP_USE_EPRT, 0L);
    m_api->setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));

    // Log in and set the type without a transfer; the system type may be refused.
    curl_slist *commands = m_api->slistAppend(nullptr, "TYPE I");
    // The asterisk tells libcurl to carry on if this command is refused; a refused TYPE fails the
    // login.
    commands = m_api->slistAppend(commands, "*SYST");
    m_api->setopt(m_curl, CURLOPT_URL, m_root.constData());
    m_api->setopt(m_curl, CURLOPT_NOBODY, 1L);
    m_api->setopt(m_curl, CURLOPT_QUOTE, commands);
    // Cleared before each transfer, so that failure never quotes a message from an earlier one.
    m_error[0] = 0;
    m_lastReply.clear();
    const CURLcode code = m_api->perform(m_curl);
    // The handle lives on for the uploads. The list is detached before it is freed, or the next
    // transfer would send commands from freed memory.
    m_api->setopt(m_curl, CURLOPT_QUOTE, nullptr);
    m_api->setopt(m_curl, CURLOPT_NOBODY, 0L);
    m_api->slistFreeAll(commands);
    if (code != CURLE_OK) {
        reason = failure(code);
        return false;
    }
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
    // Encoding keeps the name in one piece: "day 1#2.png" becomes "day%201%232.png", where a bare
    // # would end the path.
    const QByteArray url = m_root + QUrl::toPercentEncoding(QFileInfo(localFile).fileName());
    ReadState state{&file, &progress};
    m_api->setopt(m_curl, CURLOPT_URL, url.constData());
    m_api->setopt(m_curl, CURLOPT_UPLOAD, 1L);
    m_api->setopt(m_curl, CURLOPT_APPEND, 1L);
    m_api->setopt(m_curl, CURLOPT_READFUNCTION, readFile);
    m_api->setopt(m_curl, CURLOPT_READDATA, &state);
    // This option reads a curl_off_t, so the cast is needed for the same reason as the long values
    // above.
    m_api->setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    m_error[0] = 0;
    m_lastReply.clear();
    const CURLcode code = m_api->perform(m_curl);
    // state ends with this function, so the handle must not keep its address.
    m_api->setopt(m_curl, CURLOPT_READDATA, nullptr);
    if (code != CURLE_OK) {
        reason = failure(code);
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
