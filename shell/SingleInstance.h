#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace glucalog {

// One running copy per user: a lock file named "Glucalog" in the user's runtime
// folder. A lock left by a crashed copy is taken over, since its process is gone.
class SingleInstance
{
public:
    // folder: where the lock lives; empty for the user's runtime folder.
    explicit SingleInstance(const QString &folder = QString());

    // True when this process now holds the lock; false when another copy runs.
    bool acquire();
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace glucalog
