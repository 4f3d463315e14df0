/*
 * Writes a file's new content to a temporary in the same folder and renames it over the target, so
 * a reader sees the old bytes or the new ones. saveFileAtomically drives the sequence: it resolves
 * a link, refuses what is not a regular file, clears old temporaries, then opens, fills, flushes,
 * closes and renames. These system calls go through step, which lets a test hook fail one of them.
 * Errors travel as errno values and become a GlucalogError once the temporary has been cleaned up.
 */
#include "store/SafeSave.h"

#include "store/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
constexpr int kNameMax = 255;

// A save killed before its rename leaves its temporary; a later save in the same
// folder removes it once no save can still be writing it.
void removeStaleTemporaries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return; // the save itself reports the folder
    const time_t now = ::time(nullptr);
    // A stale entry must match by name, be a regular file and be over 43200 seconds old. A link
    // with such a name is not followed and stays, and so does a file whose time lies in the
    // future, since its age is negative.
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

void flushFolder(const QString &target, const QByteArray &folder)
{
    const int fd = step(SaveStep::OpenFolder, target,
                        [&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    check(fd >= 0);
    const int synced = step(SaveStep::SyncFolder, target, [&] { return ::fsync(fd); });
    // Saved now because the close below may set errno itself.
    const int error = errno;
    const int closed = step(SaveStep::CloseFolder, target, [&] { return ::close(fd); });
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    if (synced != 0 && error != EINVAL && error != ENOTSUP)
        throw Failure(error);
    check(closed == 0);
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

void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QFileInfo link(path);
    // Renaming over the link itself would replace the link and leave the file it points to
    // unchanged.
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const auto refused = [&](const QString &reason) {
        return GlucalogError(QStringLiteral("Could not write %1\"%2\": %3")
                                 .arg(what.isEmpty() ? QString() : what + QLatin1Char(' '),
                                      QDir::toNativeSeparators(target), reason));
    };
    const auto failed = [&](int error) { return refused(QString::fromLocal8Bit(std::strerror(error))); };

    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing = {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw failed(EISDIR);
    // A rename would put a plain file in place of the device, pipe or socket.
    if (exists && !S_ISREG(existing.st_mode))
        throw refused(QStringLiteral("it is not a regular file"));
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    removeStaleTemporaries(folder);

    QByteArray temporary;
    int fd = -1;
    // O_EXCL makes open fail on a name already taken, so another save's temporary is never opened;
    // only that error earns a new random name.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = folder + '/' + saveTemporaryName(QFile::encodeName(targetInfo.fileName()));
        fd = step(SaveStep::Open, target, [&] {
            return ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (fd < 0 && errno != EEXIST)
            throw failed(errno);
    }
    if (fd < 0)
        throw failed(EEXIST);

    try {
        // Done before the first byte is written, so the content does not sit under other
        // permissions. The mask drops the file type: 0100640 becomes 0640.
        if (exists)
            check(step(SaveStep::Chmod, target, [&] { return ::fchmod(fd, existing.st_mode & 07777); }) == 0);
        // A write may take only part: if 4096 of 10000 bytes go first, the next starts at 4096
        // with 5904 left. Empty content skips the loop and leaves an empty file.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = step(SaveStep::Write, target, [&] {
                return ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            });
            check(n >= 0);
            done += n;
        }
        // Flushed before the rename, or a power cut could leave the file's name on data that never
        // reached the disk.
        if (kFlush)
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

    if (!kFlush)
        return;
    // The rename is done by now, so a failure here is reported although the file already holds the
    // new bytes.
    try {
        flushFolder(target, folder);
    } catch (const Failure &f) {
        throw failed(f.error());
    }
}

} // namespace glucalog
