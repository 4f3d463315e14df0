#include "store/Paths.h"

namespace glucalog {

QString AppPaths::settingsFile() const
{
    return joinPath(programDir, programName + QStringLiteral(".INI"));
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

} // namespace glucalog
