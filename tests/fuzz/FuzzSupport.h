#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: say which and abort, so the
// fuzzer keeps the input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__,      \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

namespace glucalog::fuzz {

inline QByteArray bytesOf(const unsigned char *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// One folder for the whole run, removed at exit; each input overwrites its files.
// In memory where there is a tmpfs: every save syncs its file to disk.
inline const QString &scratchFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir((QFileInfo(shm).isWritable() ? shm : QDir::tempPath())
                             + QStringLiteral("/glucalog-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    static const QString path = dir.path();
    return path;
}

// Puts an input where a loader that reads files can find it.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// A limit keeps its whole mg/dL; NaN stays NaN.
inline bool sameLimit(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace glucalog::fuzz
