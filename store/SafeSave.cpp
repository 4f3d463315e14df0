#include "store/SafeSave.h"

#include "store/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glucalog {

namespace {

std::atomic<SaveStepHook> g_hook{nullptr};

// Runs one system call of a save: the hook first, which may stop the process or
// fail the step. Returns the call's result; -1 with errno set on failure.
template <typename Call>
auto step(SaveStep what, const QString &path, Call call) -> decltype(call())
{
    if (const SaveStepHook hook = g_hook.load(std::memory_order_relaxed)) {
        if (const int failure = hook(what, path)) {
            errno = failure;
            return -1;
        }
    }
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

QString temporaryName(const QString &target)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = target + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet) - 1)]);
    return name;
}

// A save killed before its rename leaves its temporary; the next save of the file removes it.
void removeOwnTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QRegularExpression own(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$")
                                     .arg(QRegularExpression::escape(info.fileName())));
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (own.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

class Failure
{
public:
    explicit Failure(int error) : m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

void check(bool ok)
{
    if (!ok)
        throw Failure(errno);
}

void flushFolder(const QString &target, const QByteArray &folder)
{
    const int fd = step(SaveStep::OpenFolder, target,
                        [&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    check(fd >= 0);
    const int synced = step(SaveStep::SyncFolder, target, [&] { return ::fsync(fd); });
    const int error = errno;
    const int closed = step(SaveStep::CloseFolder, target, [&] { return ::close(fd); });
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    if (synced != 0 && error != EINVAL && error != ENOTSUP)
        throw Failure(error);
    check(closed == 0);
}

} // namespace

void setSaveStepHook(SaveStepHook hook)
{
    g_hook.store(hook, std::memory_order_relaxed);
}

void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const auto failed = [&](int error) {
        return GlucalogError(QStringLiteral("Could not write %1\"%2\": %3")
                                 .arg(what.isEmpty() ? QString() : what + QLatin1Char(' '),
                                      QDir::toNativeSeparators(target),
                                      QString::fromLocal8Bit(std::strerror(error))));
    };

    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing = {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw failed(EISDIR);
    removeOwnTemporaries(target);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(temporaryName(target));
        fd = step(SaveStep::Open, target, [&] {
            return ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (fd < 0 && errno != EEXIST)
            throw failed(errno);
    }
    if (fd < 0)
        throw failed(EEXIST);

    try {
        if (exists)
            check(step(SaveStep::Chmod, target, [&] { return ::fchmod(fd, existing.st_mode & 07777); }) == 0);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = step(SaveStep::Write, target, [&] {
                return ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            });
            check(n >= 0);
            done += n;
        }
        check(step(SaveStep::Sync, target, [&] { return ::fsync(fd); }) == 0);
        const int closed = step(SaveStep::Close, target, [&] { return ::close(fd); });
        fd = -1; // closed even when close reports an error
        check(closed == 0);
        check(step(SaveStep::Rename, target,
                   [&] { return ::rename(temporary.constData(), targetName.constData()); }) == 0);
    } catch (const Failure &f) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        throw failed(f.error());
    }

    try {
        flushFolder(target, QFile::encodeName(QFileInfo(target).absolutePath()));
    } catch (const Failure &f) {
        throw failed(f.error());
    }
}

} // namespace glucalog
