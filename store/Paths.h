#pragma once

#include <QString>

namespace glucalog {

// Where the program's own files live. The program's folder normally is the folder
// of the executable; glucalog-cli's --home names another one.
struct AppPaths
{
    QString programDir;   // without a trailing separator
    QString programName;  // the program file's name without extension

    // "<program>.INI" beside the program; an existing file of that name in any
    // letter case ("Orvex VEV.ini" copied from another system) is the file. The
    // program, glucalog-cli and idcodetool all find it through here.
    QString settingsFile() const;
    // "default.Ini" beside the program.
    QString defaultPatientFile() const;
    QString languageFile(const QString &languageName) const;
    QString defaultSaveFolder() const;
    QString defaultTransferFolder() const;

    // The installed program's name; the companion tool writes into its settings file.
    static QString mainProgramName() { return QStringLiteral("Orvex VEV"); }
};

// folder + separator + name; no second separator when folder already ends in "/" or "\".
QString joinPath(const QString &folder, const QString &name);

// Identifiers and names become folder and file names. True when the text can be
// one path component: not empty, not "." or "..", no "/" or "\", no control characters.
bool isSafePathComponent(const QString &text);

// The folder of a path: everything up to and including the last "/" or "\".
QString folderOfPath(const QString &path);

// The file system here is case-sensitive, but files copied from Windows may say
// ".INF" or ".inf" where the program writes ".Inf": when path itself does not
// exist, the first file of its folder whose name matches without regard to case
// (in name order), else path unchanged.
QString findFileIgnoringCase(const QString &path);

} // namespace glucalog
