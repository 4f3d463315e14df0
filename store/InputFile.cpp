/*
 * Reads a file whole into memory, with a limit on its size and a refusal of everything that is not
 * a regular file. The descriptor is opened first and then examined, so the checks apply to the
 * very file that is read, even if the path is given to another one meanwhile. Each failure becomes
 * a GlucalogError, and Descriptor closes the file on every way out.
 */
#include "store/InputFile.h"

#include "store/Errors.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glucalog {

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same number twice, the second time perhaps a file opened since.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QByteArray readInputFile(const QString &path, qint64 cap, const QString &what)
{
    const auto failed = [&](const QString &reason) {
        // One arg call fills all three places in a single pass, so a "%3" inside the path is left
        // as it is.
        return GlucalogError(QStringLiteral("Could not read %1\"%2\": %3")
                                 .arg(what.isEmpty() ? QString() : what + QLatin1Char(' '),
                                      QDir::toNativeSeparators(path), reason));
    };
    const auto systemError = [&](int error) { return failed(QString::fromLocal8Bit(std::strerror(error))); };

    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw systemError(errno);
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0)
        throw systemError(errno);
    // Opening a folder for reading succeeds, so it has to be refused here; EISDIR supplies the
    // system's own wording.
    if (S_ISDIR(st.st_mode))
        throw systemError(EISDIR);
    if (!S_ISREG(st.st_mode))
        throw failed(QStringLiteral("it is not a regular file"));
    const auto tooLarge = [&] {
        return failed(QStringLiteral("it is larger than %1 MiB, the limit for this kind of file")
                          .arg(double(cap) / (1 << 20)));
    };
    if (st.st_size > cap)
        throw tooLarge();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw systemError(errno);

    // The file may grow while it is read: one byte past the cap tells.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done <= cap) {
        // A 100-byte file gets 101 bytes of room: one read fills 100 and the next returns 0
        // without the buffer growing. If the file has grown, the buffer doubles up to cap + 1, so
        // read is not called with zero room and 0 means the end.
        if (done == bytes.size())
            bytes.resize(std::min<qsizetype>(qsizetype(cap) + 1, bytes.size() * 2));
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemError(errno);
        if (n == 0)
            break;
        done += n;
    }
    if (done > cap)
        throw tooLarge();
    bytes.truncate(done);
    return bytes;
}

} // namespace glucalog
