#pragma once

#include <QString>

namespace glucalog {

// Where the program's own files live. The program's folder normally is the folder
// of the executable; glucalog-cli's --home names another one. The language files,
// the installation's default.Ini and resKR.rcc are always there; the settings file,
// the user's default.Ini and the default data folders are there too in a portable
// installation, and in the user's folders (configDir, dataDir) in an installed one.
struct AppPaths
{
    QString programDir;     // without a trailing separator
    QString programName;    // the program file's name without extension
    QString configDir = {}; // empty: beside the program
    QString dataDir = {};   // empty: beside the program

    // The one rule of the program, glucalog-cli and idcodetool: a program folder
    // this user may write to is a portable installation; any other is installed,
    // with the settings in $XDG_CONFIG_HOME/glucalog and the data in
    // $XDG_DATA_HOME/glucalog. The user's folders are made at first use and get
    // a copy of the installation's default.Ini; a failure there shows later, when
    // the files are read or written.
    static AppPaths forProgram(const QString &programDir, const QString &programName);

    // "<program>.INI" in the settings folder; an existing file of that name in any
    // letter case ("Orvex VEV.ini" copied from another system) is the file.
    QString settingsFile() const;
    // "default.Ini" beside the settings file: the one the user edits.
    QString defaultPatientFile() const;
    // "default.Ini" beside the program: what an installed program's user starts with.
    QString installedDefaultPatientFile() const;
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
