/*
 * Decides where the program's files live and builds their paths. forProgram makes the choice once:
 * with a writable program folder configDir and dataDir stay empty, and the path methods take an
 * empty folder to mean the program's own. Otherwise it fills both and prepares the user's folders.
 * The free functions below join, split and check paths, and find files whose names differ only in
 * letter case.
 */
#include "store/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace glucalog {

namespace {
const QString kDefaultPatientName = QStringLiteral("default.Ini");
}

AppPaths AppPaths::forProgram(const QString &programDir, const QString &programName)
{
    AppPaths paths{programDir, programName, QString(), QString()};
    // As this process may write, with its effective ids and capabilities.
    if (faccessat(AT_FDCWD, QFile::encodeName(programDir).constData(), W_OK, AT_EACCESS) == 0)
        return paths;

    const QString folder = QStringLiteral("glucalog");
    // Both folders must be set before the path methods are called below, since those would
    // otherwise still point into the program folder.
    paths.configDir = joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), folder);
    paths.dataDir = joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), folder);
    QDir().mkpath(paths.configDir);
    QDir().mkpath(paths.defaultSaveFolder());
    QDir().mkpath(paths.defaultTransferFolder());
    // Any letter case counts as there: a user's file is never replaced.
    if (!QFileInfo::exists(findFileIgnoringCase(paths.defaultPatientFile()))) {
        const QString installed = findFileIgnoringCase(paths.installedDefaultPatientFile());
        // The copy takes over the installed file's permissions, which may be read-only, so the
        // owner is given write access. A failed copy is passed over, and the patient then starts
        // from built-in defaults.
        if (QFile::copy(installed, paths.defaultPatientFile()))
            QFile(paths.defaultPatientFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                                             | QFile::ReadGroup | QFile::ReadOther);
    }
    // Last, so its presence says the user's folders are complete. Empty, it reads
    // as the defaults and shows the user where the settings live.
    if (!QFileInfo::exists(paths.settingsFile()))
        QFile(paths.settingsFile()).open(QIODevice::WriteOnly | QIODevice::NewOnly);
    return paths;
}

QString AppPaths::settingsFile() const
{
    return findFileIgnoringCase(
        joinPath(configDir.isEmpty() ? programDir : configDir, programName + QStringLiteral(".INI")));
}

QString AppPaths::defaultPatientFile() const
{
    return joinPath(configDir.isEmpty() ? programDir : configDir, kDefaultPatientName);
}

QString AppPaths::installedDefaultPatientFile() const
{
    return joinPath(programDir, kDefaultPatientName);
}

QString AppPaths::languageFile(const QString &languageName) const
{
    return joinPath(programDir, languageName + QStringLiteral(".lng"));
}

QString AppPaths::defaultSaveFolder() const
{
    return joinPath(dataDir.isEmpty() ? programDir : dataDir, QStringLiteral("Data Files"));
}

QString AppPaths::defaultTransferFolder() const
{
    return joinPath(dataDir.isEmpty() ? programDir : dataDir, QStringLiteral("User Files"));
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    // An empty folder does not mean the current one: it gives "/name", at the root, so callers
    // have to rule it out first.
    return folder + QLatin1Char('/') + name;
}

bool isSafePathComponent(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString folderOfPath(const QString &path)
{
    // Without a separator both searches give -1, and left(0) is the empty text. "/a/b.Inf" is cut
    // at 2 and gives "/a/".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(cut + 1);
}

QString findFileIgnoringCase(const QString &path)
{
    // An exact match wins over other spellings, and the folder is listed only when there is none.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString folder = folderOfPath(path);
    const QString name = path.mid(folder.size());
    // Only the file name is matched loosely; the folder must be spelt as it is on disk. Sorting by
    // name makes the choice the same each time when several spellings exist.
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return path;
}

} // namespace glucalog
