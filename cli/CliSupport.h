#pragma once

#include "store/PasswordVault.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QString>
#include <QTextStream>

namespace glucalog::cli {

extern const char *const kUsage;

QTextStream &out();
QTextStream &err();

// What every command works with: the program folder, its settings and texts.
struct Context
{
    AppPaths paths;
    KeychainBackend backend;
    PasswordVault vault{backend};
    SettingManager settings;
    TextTable texts;
};

// Reads the settings and the chosen language file; a language file that fails
// to load leaves the built-in texts and a warning on stderr.
void loadSettingsAndTexts(Context &ctx);

// Prints the reason and the usage text; returns the exit code of a wrong command line.
int usageError(const char *command, const QString &error);

} // namespace glucalog::cli
