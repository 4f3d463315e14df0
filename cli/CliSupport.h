#pragma once

#include "charts/Periods.h"
#include "store/PasswordVault.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingHistory.h"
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
    bool defaultPatientWarned = false; // its warning is on stderr already
    bool settingsWarned = false;       // the settings file's too, or a refusal will name it
};

// Reads the settings; a settings file that cannot be read gives the defaults
// and, once per command, a warning on stderr.
void readCommandSettings(Context &ctx);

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

// False, with the reason, on a wrong command line. With --history among the
// flag options, a line with --history names no FILE.
bool parseChartArgs(const QStringList &args, const QStringList &valueOptions, ChartArgs &parsed, QString &error,
                    const QStringList &flagOptions = {});
// The same for a command that takes no FILE at all.
bool parseOptions(const QStringList &args, const QStringList &valueOptions, ChartArgs &parsed, QString &error,
                  const QStringList &flagOptions = {});
bool isHistory(const ChartArgs &args);
std::optional<QString> optionValue(const ChartArgs &args, const char *name);

// --first and --last as days; false, with the reason, when one is no date.
bool windowDates(const ChartArgs &args, std::optional<DateTime> &first, std::optional<DateTime> &last,
                 QString &error);

// Reads a reading file; lines that did not load are a warning on stderr.
std::unique_ptr<ReadingSet> loadReadingSet(const QString &path);

// A reading as `readings --json` lists it.
QString readingJson(const ReadingRecord &record);
// Readings as `readings` prints them: the logbook's columns, numbered from 1.
void printReadingRows(const Context &ctx, Readings readings);

// The patient whose limits, meal times and working days the charts use, read in
// the display unit as the patient editor holds it.
struct ChartPatient
{
    UserRecord record;
    bool limitsInMmol = false;
    QString file; // the patient file read; empty when none was there
};

// Whether a command must name its patient: a report or a send for nobody is
// refused; the chart and statistics commands go on with default.Ini.
enum class PatientNeed { Required, DefaultAllowed };

// The one patient rule of every command over a reading file, with the settings
// read: a FILE in a patient folder "<id>_<name>" of the save folder belongs to
// that folder's patient, by the identifier of its pat.Inf (--patient may only
// name the same one); otherwise --patient ID from the save folder; otherwise
// Required stops with "no patient for FILE: pass --patient ID" and
// DefaultAllowed takes default.Ini and says so on stderr. Throws GlucalogError
// for an unsafe or unknown identifier and for a patient file holding another
// identifier than it was looked up by. Implausible limits read as the defaults
// with a warning on stderr.
ChartPatient commandPatient(const Context &ctx, const QString &readingFile, const std::optional<QString> &id,
                            PatientNeed need);

// The period of a command over a patient's history: --first and --last, by
// default the last three months up to today. False, with the reason, without
// --patient or with a first day after the last.
bool historyPeriod(const ChartArgs &args, ChartWindow &window, QString &error);

// A patient's history over a period: every reading file of the patient's folder
// merged, each reading once. Files that cannot be read are warnings on stderr.
struct PatientHistory
{
    ChartPatient patient;
    QString folder;
    ReadingHistory history;
    ChartWindow window;
    Readings readings; // the history's readings in the window
};
// With the settings read. Throws GlucalogError for an unknown or unsafe identifier.
PatientHistory readPatientHistory(const Context &ctx, const QString &id, const ChartWindow &window);
// What a history was read from, which no output may replace: the patient file and the reading files.
QStringList historyInputs(const PatientHistory &history);

} // namespace glucalog::cli
