#pragma once

#include "store/PasswordVault.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingSet.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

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

// The command line of a command over one reading file: the file, options with a
// value, flags (--json and the command's own).
struct ChartArgs
{
    QString file;
    QMap<QString, QString> options;
    QSet<QString> flags;
    bool json = false;
};

// False, with the reason, on a wrong command line.
bool parseChartArgs(const QStringList &args, const QStringList &valueOptions, ChartArgs &parsed, QString &error,
                    const QStringList &flagOptions = {});
std::optional<QString> optionValue(const ChartArgs &args, const char *name);

// --first and --last as days; false, with the reason, when one is no date.
bool windowDates(const ChartArgs &args, std::optional<DateTime> &first, std::optional<DateTime> &last,
                 QString &error);

// A command's output: into OUT, whole or not at all, or else onto standard
// output. Throws GlucalogError.
void writeCommandOutput(const QByteArray &bytes, const std::optional<QString> &outFile);

// Reads a reading file; lines that did not load are a warning on stderr.
std::unique_ptr<ReadingSet> loadReadingSet(const QString &path);

// The patient whose limits, meal times and working days the charts use, read in
// the display unit as the patient editor holds it.
struct ChartPatient
{
    UserRecord record;
    bool limitsInMmol = false;
};

// The patient of --patient ID from the save folder, or default.Ini without one.
// Throws GlucalogError for an unsafe or unknown identifier.
ChartPatient loadChartPatient(const Context &ctx, const std::optional<QString> &id);

} // namespace glucalog::cli
