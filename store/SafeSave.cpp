#include "store/SafeSave.h"

#include "store/Errors.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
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
    // The hook is asked once per step, not once per retry, so a crash test counts the same calls
    // whether or not a signal interrupts one.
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

#ifdef GLUCALOG_FUZZ_BUILD
// The fuzz targets save thousands of scratch files a second: flushing each to
// the disk would be nearly all they did, and no power cut is being tested there.
constexpr bool kFlush = false;
#else
constexpr bool kFlush = true;
#endif

constexpr char kMarker[] = ".~glucalog.";
constexpr int kUniqueDigits = 16;
// Failed creates of the lock file taken for a lock held; more is a real error.
constexpr int kLockRetries = 200;
constexpr int kNameMax = 255;

// A save killed before its rename leaves its temporary; a later save in the same
// folder removes it once no save can still be writing it.
void removeStaleTemporaries(int folderFd)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return; // the save itself reports the folder
    }
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isSaveTemporaryName(QByteArrayView(entry->d_name)))
            continue;
        struct stat st = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && now - st.st_mtime > kStaleTemporaryAge)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Carries the errno of a failed step out of the try block, so the cleanup calls that follow cannot
// overwrite it.
class Failure
{
public:
    explicit Failure(int error) : m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

// Reads errno, so it must come right after the call it judges, with nothing between that could
// change errno.
void check(bool ok)
{
    if (!ok)
        throw Failure(errno);
}

void flushFolder(const QString &target, int folderFd)
{
    const int fd = step(SaveStep::OpenFolder, target,
                        [&] { return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    check(fd >= 0);
    const int synced = step(SaveStep::SyncFolder, target, [&] { return ::fsync(fd); });
    const int error = errno;
    const int closed = step(SaveStep::CloseFolder, target, [&] { return ::close(fd); });
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    if (synced != 0 && error != EINVAL && error != ENOTSUP)
        throw Failure(error);
    check(closed == 0);
}

// The folder a save works in, held open: the temporary and the rename land in
// this folder whatever is renamed or linked meanwhile.
class FolderFd
{
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// The errors of a link on a file system without hard links (SMB shares, some FUSE file systems).
bool noHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

bool isLink(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

QByteArray saveTemporaryName(const QByteArray &fileName)
{
    // 255 - 1 for the dot - 11 for the marker - 16 digits leaves 227 bytes for the file's own
    // name.
    const int room = kNameMax - 1 - int(sizeof kMarker - 1) - kUniqueDigits;
    qsizetype cut = std::min<qsizetype>(fileName.size(), room);
    // Runs only when the name was cut: if the first byte dropped continues a UTF-8 character, the
    // cut moves back to that character's start. With a two-byte character at 226 and 227, cut goes
    // from 227 to 226.
    while (cut > 0 && cut < fileName.size() && (uchar(fileName.at(cut)) & 0xC0) == 0x80)
        --cut; // not inside a character
    const quint64 unique = QRandomGenerator::system()->generate64();
    // The padding keeps the digits at a fixed width, which isSaveTemporaryName relies on to find
    // the marker by counting from the end.
    return '.' + fileName.left(cut) + kMarker + QByteArray::number(unique, 16).rightJustified(kUniqueDigits, '0');
}

bool isSaveTemporaryName(QByteArrayView name)
{
    const qsizetype marker = name.size() - kUniqueDigits - qsizetype(sizeof kMarker - 1);
    if (marker < 1 || !name.startsWith('.') || name.sliced(marker, sizeof kMarker - 1) != QByteArrayView(kMarker))
        return false;
    return std::all_of(name.end() - kUniqueDigits, name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void setSaveStepHook(SaveStepHook hook)
{
    g_hook.store(hook, std::memory_order_relaxed);
}

namespace {

// Gives the finished temporary the file's name unless a file has it: false
// then. A link fails on every file system where the name is taken; without
// hard links, rename runs after a last look, under the caller's folder lock.
template <typename Rename>
bool createExclusively(int folderFd, const QByteArray &temporary, const QByteArray &name, const QString &target,
                       const Rename &rename)
{
    const int linked = step(SaveStep::Link, target, [&] {
        return ::linkat(folderFd, temporary.constData(), folderFd, name.constData(), 0);
    });
    const int error = errno;
    struct stat st = {};
    // A network file system may lose the reply to a link it made: then the temporary has two names.
    if (linked == 0
        || (::fstatat(folderFd, temporary.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink == 2)) {
        ::unlinkat(folderFd, temporary.constData(), 0); // the file keeps its content under its own name
        return true;
    }
    if (error == EEXIST)
        return false;
    if (!noHardLinks(error))
        throw Failure(error);
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    rename();
    return true;
}

enum class Publish { Replace, CreateOnly };

bool save(const QString &path, const QByteArray &bytes, const QString &what, SaveLinks links, Publish publish)
{
    const QFileInfo link(path);
    const bool follow = links == SaveLinks::Follow && link.isSymLink();
    const QString target = follow ? link.symLinkTarget() : path;
    const auto message = [&](const QString &reason) {
        return QStringLiteral("Could not write %1\"%2\": %3")
            .arg(what.isEmpty() ? QString() : what + QLatin1Char(' '), QDir::toNativeSeparators(target), reason);
    };
    const auto refused = [&](const QString &reason) { return GlucalogError(message(reason)); };
    const auto failed = [&](int error) { return refused(QString::fromLocal8Bit(std::strerror(error))); };
    const auto linkRefused = [&](const QString &at) {
        const QString reason = at == target ? QStringLiteral("it is a symbolic link")
                                            : QStringLiteral("its folder \"%1\" is a symbolic link")
                                                  .arg(QDir::toNativeSeparators(at));
        return LinkRefused(message(reason));
    };

    const QFileInfo targetInfo(target);
    const QString folderPath = targetInfo.absolutePath();
    const QByteArray name = QFile::encodeName(targetInfo.fileName());
    int folderFd = -1;
    if (links == SaveLinks::Refuse) {
        // The save folder above may be a link, the user's choice; the folder below it may not.
        const QFileInfo folderInfo(folderPath);
        const int parentFd =
            ::open(QFile::encodeName(folderInfo.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0)
            throw failed(errno);
        const FolderFd parent(parentFd);
        const QByteArray folderName = QFile::encodeName(folderInfo.fileName());
        struct stat st = {};
        if (::fstatat(parentFd, folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw linkRefused(folderPath);
        folderFd = ::openat(parentFd, folderName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        folderFd = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folderFd < 0)
        throw failed(errno);
    const FolderFd folder(folderFd);

    struct stat existing = {};
    const bool exists = ::fstatat(folderFd, name.constData(), &existing, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(existing.st_mode) && links == SaveLinks::Refuse)
        throw linkRefused(target);
    if (exists && S_ISDIR(existing.st_mode))
        throw failed(EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        throw refused(QStringLiteral("it is not a regular file"));
    if (exists && publish == Publish::CreateOnly)
        return false;
    removeStaleTemporaries(folderFd);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = saveTemporaryName(name);
        fd = step(SaveStep::Open, target, [&] {
            return ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        if (kFlush)
            check(step(SaveStep::Sync, target, [&] { return ::fsync(fd); }) == 0);
        const int closed = step(SaveStep::Close, target, [&] { return ::close(fd); });
        fd = -1; // closed even when close reports an error
        check(closed == 0);
        const auto rename = [&] {
            check(step(SaveStep::Rename, target, [&] {
                      return ::renameat(folderFd, temporary.constData(), folderFd, name.constData());
                  }) == 0);
        };
        if (publish == Publish::Replace) {
            rename();
        } else if (!createExclusively(folderFd, temporary, name, target, rename)) {
            ::unlinkat(folderFd, temporary.constData(), 0);
            return false;
        }
    } catch (const Failure &f) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folderFd, temporary.constData(), 0);
        throw failed(f.error());
    }

    if (!kFlush)
        return true;
    try {
        flushFolder(target, folderFd);
    } catch (const Failure &f) {
        throw failed(f.error());
    }
    return true;
}

} // namespace

void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what, SaveLinks links)
{
    save(path, bytes, what, links, Publish::Replace);
}

bool saveNewFileAtomically(const QString &path, const QByteArray &bytes, const QString &what)
{
    return save(path, bytes, what, SaveLinks::Refuse, Publish::CreateOnly);
}

FileStamp fileStamp(const QString &path)
{
    const auto unreadable = [&](int error) {
        return GlucalogError(QStringLiteral("Could not read \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
    };
    FileStamp stamp;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return stamp;
        throw unreadable(errno);
    }
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (!S_ISREG(st.st_mode))
        return stamp;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A network file system may still list a file that another computer removed.
        if (errno == ENOENT)
            return FileStamp{};
        throw unreadable(errno);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            hash.addData(QByteArrayView(buffer, n));
    }
    const int error = errno;
    ::close(fd);
    if (n < 0)
        throw unreadable(error);
    stamp.sha256 = hash.result();
    return stamp;
}

void checkUnchanged(const LoadedFile &loaded, const QString &changed, const QString &deleted)
{
    const FileStamp now = fileStamp(loaded.path);
    if (now == loaded.stamp)
        return;
    const bool gone = loaded.stamp.exists && !now.exists;
    throw FileChangedElsewhere((gone ? deleted : changed).arg(QDir::toNativeSeparators(loaded.path)), loaded.path,
                               gone);
}

FolderLock::FolderLock(const QString &folder)
    : m_lock(QDir(folder).filePath(QLatin1String(kFolderLockName)))
{
    const QString native = QDir::toNativeSeparators(folder);
    if (isLink(QDir::cleanPath(folder)))
        throw LinkRefused(QStringLiteral("Could not write in \"%1\": it is a symbolic link").arg(native));
    if (!QFileInfo(folder).isDir())
        return; // nothing to guard: the save itself names what is missing
    m_lock.setStaleLockTime(kStaleLockAge * 1000);
    const QDeadlineTimer deadline{std::chrono::seconds(kLockWait)};
    for (int attempt = 1;; ++attempt) {
        if (m_lock.tryLock(int(deadline.remainingTime())))
            return;
        // Over SFTP (sshfs) the loser of two exclusive creates at once gets a
        // plain failure, not "exists": that is a lock held, so wait for it too.
        if (m_lock.error() != QLockFile::UnknownError || deadline.hasExpired() || attempt > kLockRetries)
            break;
        QThread::msleep(ulong(std::min(attempt, 50)));
    }
    const QString lockFile = QDir::toNativeSeparators(m_lock.fileName());
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        throw GlucalogError(QStringLiteral("Could not write in \"%1\": another save has held \"%2\" for %3 seconds")
                                .arg(native, lockFile, QString::number(kLockWait)));
    case QLockFile::PermissionError:
        throw GlucalogError(QStringLiteral("Could not write \"%1\": %2")
                                .arg(lockFile, QString::fromLocal8Bit(std::strerror(EACCES))));
    default:
        throw GlucalogError(QStringLiteral("Could not write \"%1\"").arg(lockFile));
    }
}

} // namespace glucalog
