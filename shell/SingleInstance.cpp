#include "shell/SingleInstance.h"

#include "store/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace glucalog {

SingleInstance::SingleInstance(const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_path = joinPath(dir, QStringLiteral("Glucalog.lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: only a lock whose process has gone is taken over.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

} // namespace glucalog
