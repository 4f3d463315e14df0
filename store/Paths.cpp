#include "store/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace glucalog {

QString AppPaths::settingsFile() const
{
    return findFileIgnoringCase(joinPath(programDir, programName + QStringLiteral(".INI")));
}

QString AppPaths::defaultPatientFile() const
{
    return joinPath(programDir, QStringLiteral("default.Ini"));
}

QString AppPaths::languageFile(const QString &languageName) const
{
    return joinPath(programDir, languageName + QStringLiteral(".lng"));
}

QString AppPaths::defaultSaveFolder() const
{
    return joinPath(programDir, QStringLiteral("Data Files"));
}

QString AppPaths::defaultTransferFolder() const
{
    return joinPath(programDir, QStringLiteral("User Files"));
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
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
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(cut + 1);
}

QString findFileIgnoringCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString folder = folderOfPath(path);
    const QString name = path.mid(folder.size());
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return path;
}

} // namespace glucalog
