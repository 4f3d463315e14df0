/*
 * Common ground of the command-line commands: parses arguments, reads settings and texts, finds
 * the patient behind a reading file or an identifier, gathers a patient's history and prints
 * readings. Results go to standard output through out(), warnings and usage errors to standard
 * error through err(), so redirected output holds only data. The parsing functions report bad
 * input with a false return and an error text, while the patient lookups throw GlucalogError.
 * Those lookups take save folder, display unit and texts from the Context, so the settings have to
 * be loaded before them.
 */
#include "cli/CliSupport.h"

#include "cli/JsonWriter.h"
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "views/LogbookRows.h"

#include <QDir>
#include <QFileInfo>


namespace glucalog::cli {

// Printed by usageError after its message. It repeats defaults and option names that the code
// elsewhere applies, so a changed option has to be changed here as well.
const char *const kUsage =
    "Usage: glucalog-cli [--home DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  readings FILE [--json]   print the readings of a reading file as the logbook\n"
    "                           shows them (current date, time and unit settings)\n"
    "  settings [--json]        print the settings as the program reads them\n"
    "                           (the FTP password is never printed)\n"
    "  trend FILE --scale 24h|week|period [--first yyyy-mm-dd] [--last yyyy-mm-dd]\n"
    "        [--patient ID] [--json]\n"
    "                           print the trend chart's statistics, one line per\n"
    "                           slot; the window defaults to the file's first to\n"
    "                           last day\n"
    "  pie FILE --days working|nonworking|all [--patient ID] [--json]\n"
    "                           print the target-range pie's counts, one line per\n"
    "                           meal window, then the totals\n"
    "  stats FILE [--first yyyy-mm-dd] [--last yyyy-mm-dd] [--patient ID] [--json]\n"
    "                           print the statistics a doctor looks at first (mean,\n"
    "                           SD, CV, consensus bands, risk indices); mg/dL,\n"
    "                           shares in percent; the window defaults to the\n"
    "                           file's first to last day\n"
    "  stats --patient ID --history [--first yyyy-mm-dd] [--last yyyy-mm-dd]\n"
    "        [--json]\n"
    "                           the same over the patient's history, beside the\n"
    "                           period of the same length before it: the change of\n"
    "                           each figure and its direction in words\n"
    "  history --patient ID [--first yyyy-mm-dd] [--last yyyy-mm-dd] [--json]\n"
    "                           print the patient's history: the readings of all\n"
    "                           its reading files, each once, as readings prints\n"
    "                           them, and how many came from each file; the period\n"
    "                           defaults to the last three months up to today\n"
    "  history --patient ID --months [--json]\n"
    "                           print the whole history month by month: readings,\n"
    "                           mean, SD, time in 70-180, readings below 70 and 54\n"
    "  export FILE [--out OUT]  write the readings as CSV (UTF-8) to OUT or to\n"
    "                           standard output\n"
    "  export --patient ID --history [--first yyyy-mm-dd] [--last yyyy-mm-dd]\n"
    "        [--out OUT]\n"
    "                           the same for the history's readings of the period\n"
    "  fhir FILE [--patient ID] [--out OUT] [--with-report]\n"
    "                           write the readings as an HL7 FHIR R4 bundle (JSON)\n"
    "                           to OUT or to standard output: the patient, the\n"
    "                           meter and one Observation per glucose reading;\n"
    "                           --with-report adds the report as a DiagnosticReport\n"
    "                           with its PDF (as report --pdf draws it)\n"
    "  fhir --patient ID --history [--first yyyy-mm-dd] [--last yyyy-mm-dd]\n"
    "        [--out OUT] [--with-report]\n"
    "                           the same for the history's readings of the period\n"
    "  download [--port DEV] [--wait SECONDS]\n"
    "                           wait for a meter on the cable (or on DEV), download\n"
    "                           its readings, file them under the meter's patient\n"
    "                           and print the reading file written\n"
    "  send-id --patient ID [--name NAME] [--port DEV] [--wait SECONDS]\n"
    "                           store the patient, then write its identifier and\n"
    "                           this installation's identify code into the next\n"
    "                           meter that connects\n"
    "  send-clock [--at \"yyyy-mm-dd HH:MM:SS\"] [--port DEV] [--wait SECONDS]\n"
    "                           set the clock of the next meter that connects\n"
    "                           (default: now; seconds are not sent)\n"
    "  patients [--search TEXT] [--json]\n"
    "                           list the patients of the save folder as the patient\n"
    "                           list shows them, newest first; --search keeps those\n"
    "                           whose identifier or name holds TEXT (case matters)\n"
    "  report FILE --pages [--layout grouped|single] [--patient ID] [--json]\n"
    "                           print the report's pages: kind, views or logbook\n"
    "                           rows, patient block; the report choices and the\n"
    "                           page layout come from the settings file\n"
    "  report FILE [--patient ID] [--layout grouped|single] (--jpeg DIR | --pdf OUT)\n"
    "                           draw the report as the program exports it into\n"
    "                           JPEG pictures in DIR or one PDF file, and print the\n"
    "                           files written; needs no display\n"
    "  report --patient ID --history [--first yyyy-mm-dd] [--last yyyy-mm-dd]\n"
    "        [--layout grouped|single] (--pages [--json] | --jpeg DIR | --pdf OUT)\n"
    "                           the same over the history's period; with the\n"
    "                           statistics page come the comparison with the\n"
    "                           period before and the months of the history\n"
    "  send FILE [--patient ID]\n"
    "                           send the report as the report screen's Send does:\n"
    "                           write its pictures into the transfer folder, then\n"
    "                           by the transfer kind print the mail link, upload\n"
    "                           the pictures by FTP, FTPS or SFTP, or only save\n"
    "                           them; exits 0 only when every picture was\n"
    "                           uploaded or saved. A server whose identity is not\n"
    "                           trusted gets nothing: its fingerprint is printed\n"
    "  trust-host               print the fingerprint of the FTPS or SFTP server\n"
    "                           of the settings and store it as the one trusted\n"
    "\n"
    "Options:\n"
    "  --home DIR   use DIR as the program's folder: settings, default.Ini,\n"
    "               language files and the default data folders\n"
    "  --patient ID the patient of a FILE that lies in no patient folder of the\n"
    "               save folder (a FILE in one belongs to that folder's patient);\n"
    "               report --jpeg/--pdf, send and fhir stop without one, the\n"
    "               other commands take default.Ini and say so\n"
    "  --port DEV   use this serial port instead of searching for the meter\n"
    "               cable (other cables, simulators); you must be allowed to\n"
    "               open it (on Debian: member of the group \"dialout\")\n"
    "  --wait S     give up after S seconds without a word from the meter\n"
    "               (default 60)\n"
    "  --json       machine-readable output\n"
    "  --help       show this text\n";

// One stream for the whole process, made at first use, so everything written through it keeps its
// order. It buffers separately from err(), so without a flush the lines of the two can appear in
// another order than they were written.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Warnings end with Qt::endl, which flushes, so they appear at once even while a command goes on
// working.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// settingsWarned limits the warning to once per Context, so a command that reads its settings
// again does not repeat it.
void readCommandSettings(Context &ctx)
{
    readSettings(ctx.settings, ctx.paths, ctx.vault);
    if (const QString warning = settingsFileWarning(ctx.settings, ctx.texts); !warning.isEmpty() && !ctx.settingsWarned) {
        err() << "warning: " << warning << Qt::endl;
        ctx.settingsWarned = true;
    }
}

void loadSettingsAndTexts(Context &ctx)
{
    // The settings come first because they name the language to load. A warning from this step is
    // therefore worded with the texts the Context held before.
    readCommandSettings(ctx);
    if (const QString warning = defaultPatientFileWarning(ctx.paths); !warning.isEmpty()) {
        err() << "warning: " << warning << Qt::endl;
        // Remembered so that commandPatient does not print the same warning again when it falls
        // back to that file.
        ctx.defaultPatientWarned = true;
    }
    // A language that cannot be loaded does not stop the command; it goes on with a warning.
    try {
        ctx.texts.loadLanguage(ctx.paths, ctx.settings.language);
    } catch (const GlucalogError &e) {
        err() << "warning: " << e.message() << Qt::endl;
    }
}

// Returns 2, the customary exit status for wrong usage, so a command can return the result of this
// call directly.
int usageError(const char *command, const QString &error)
{
    err() << command << ": " << error << "\n\n" << kUsage;
    return 2;
}

// Reads the arguments once from left to right. An option listed in valueOptions takes the next
// argument whatever it looks like, so a value may itself begin with dashes. When an option is
// repeated, its last value counts. A missing file is no error here, since some commands need none.
// After a false return, parsed may be partly filled and should not be used.
bool parseOptions(const QStringList &args, const QStringList &valueOptions, ChartArgs &parsed, QString &error,
                  const QStringList &flagOptions)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Tested before the caller's lists, so no caller has to name --json among its flags.
        if (arg == QLatin1String("--json")) {
            parsed.json = true;
        } else if (flagOptions.contains(arg)) {
            parsed.flags.insert(arg);
        } else if (valueOptions.contains(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + QStringLiteral(" needs a value");
                return false;
            }
            // The increment steps over the value, so the loop does not look at it again as an
            // argument of its own.
            parsed.options.insert(arg, args.at(++i));
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option ") + arg;
            return false;
        } else if (parsed.file.isEmpty()) {
            // Only a double dash marks an option, so a word such as "-x" is taken as the file. A
            // second bare word ends in the error below.
            parsed.file = arg;
        } else {
            error = QStringLiteral("give exactly one reading file");
            return false;
        }
    }
    return true;
}

bool isHistory(const ChartArgs &args)
{
    return args.flags.contains(QStringLiteral("--history"));
}

// Adds the rule about the file to parseOptions: with --history there must be none, otherwise
// exactly one. A command that does not list --history among its options gets it rejected as
// unknown before this rule is reached.
bool parseChartArgs(const QStringList &args, const QStringList &valueOptions, ChartArgs &parsed, QString &error,
                    const QStringList &flagOptions)
{
    if (!parseOptions(args, valueOptions, parsed, error, flagOptions))
        return false;
    if (isHistory(parsed)) {
        if (parsed.file.isEmpty())
            return true;
        error = QStringLiteral("--history reads the patient's reading files: give no FILE");
        return false;
    }
    if (parsed.file.isEmpty()) {
        error = QStringLiteral("give exactly one reading file");
        return false;
    }
    return true;
}

// Tells an option that was not given, which yields nothing, from one given with an empty value,
// which yields an empty string.
std::optional<QString> optionValue(const ChartArgs &args, const char *name)
{
    const auto it = args.options.constFind(QLatin1String(name));
    if (it == args.options.constEnd())
        return std::nullopt;
    return *it;
}

// A date whose option is missing is left untouched, so the caller can pass empty optionals and
// fill in its defaults afterwards. The first bad date ends the call; when that is --last, first
// may already be set.
bool windowDates(const ChartArgs &args, std::optional<DateTime> &first, std::optional<DateTime> &last,
                 QString &error)
{
    // The pairs hold pointers to the caller's optionals, so one loop body reads and writes both
    // dates.
    for (const auto &[name, date] : {std::pair{"--first", &first}, std::pair{"--last", &last}}) {
        if (const std::optional<QString> text = optionValue(args, name)) {
            *date = dt::parseDateTime(*text);
            // This tests whether the optional holds a date, that is whether the text could be
            // parsed, and not whether the date is zero.
            if (!*date) {
                error = QStringLiteral("%1 needs a date yyyy-mm-dd").arg(QLatin1String(name));
                return false;
            }
        }
    }
    return true;
}

// Lines that could not be loaded are reported on standard error and do not stop the command; the
// set is returned with what was read. The caller owns it.
std::unique_ptr<ReadingSet> loadReadingSet(const QString &path)
{
    // The set is large; keep it off the stack.
    auto set = std::make_unique<ReadingSet>();
    const ReadingFileLoad load = readReadingFile(*set, path);
    if (load.linesNotLoaded > 0)
        err() << "warning: " << linesNotLoadedMessage(load) << Qt::endl;
    return set;
}

// An invalid date is written as null instead of a misleading time, and the key stays present, so
// each object has the same keys. The value is written as stored, without conversion to the display
// unit.
QString readingJson(const ReadingRecord &r)
{
    JsonObject reading;
    if (hasValidDate(r))
        reading.add(QStringLiteral("taken_at"), dt::format(r.takenAt, QStringLiteral("yyyy-mm-dd HH:MM")));
    else
        reading.addRaw(QStringLiteral("taken_at"), QStringLiteral("null"));
    return reading.add(QStringLiteral("value"), int(r.value))
        .add(QStringLiteral("after_meal"), r.afterMeal != 0)
        .add(QStringLiteral("before_meal"), r.beforeMeal != 0)
        .add(QStringLiteral("eating"), r.eating != 0)
        .add(QStringLiteral("control_solution"), r.controlSolution != 0)
        .add(QStringLiteral("expired"), r.expired != 0)
        .toString();
}

// Writes one line per reading with tabs between the fields, in the fixed order number, date, time,
// value, meal and note. Scripts that split the output depend on that order. Unlike readingJson,
// the rows follow the date, time and unit settings.
void printReadingRows(const Context &ctx, Readings readings)
{
    const DisplayFormats formats{ctx.settings.datePattern(), ctx.settings.timePattern(),
                                 ctx.settings.displayUnit != 0};
    for (size_t i = 0; i < readings.size(); ++i) {
        const LogbookRow row = logbookRow(readings[i], int(i), formats, ctx.texts);
        out() << QStringList{row.number, row.date, row.time, row.value, row.meal, row.note}.join(QLatin1Char('\t'))
              << '\n';
    }
}

namespace {

// The patient of a patient folder "<id>_<name>" of the save folder holding
// FILE: the list's file of the identifier its pat.Inf holds, or that copy
// itself when the list lost it. Nothing when FILE lies elsewhere.
std::optional<UserRecord> folderPatient(const QString &saveFolder, const QString &readingFile, bool mmol,
                                        const QString &notAPatientFile, QString *limitsWarning)
{
    // Without a save folder there are no patient folders for the file to lie in.
    if (saveFolder.isEmpty())
        return std::nullopt;
    const QDir folder = QFileInfo(readingFile).absoluteDir();
    QDir parent = folder;
    // Both sides are compared as canonical paths, so links or ".." parts do not hide a match. A
    // path that does not exist has an empty canonical form, hence the test for empty first. Only
    // the direct parent counts: with the save folder /data, a file /data/12_Name/a.txt can match,
    // while /data/12_Name/old/a.txt cannot.
    const QString save = QFileInfo(saveFolder).canonicalFilePath();
    if (save.isEmpty() || !parent.cdUp() || parent.canonicalPath() != save)
        return std::nullopt;
    const QString name = folder.dirName();
    const QString id = patientIdOfFolder(name);
    UserRecord copy;
    QString copyWarning;
    // The identifier comes from a folder name and goes into a file path below, so it has to be
    // usable as a single path component. A fitting folder name is not enough: the copy inside must
    // also be readable as that patient, otherwise the file counts as lying elsewhere.
    if (!isSafePathComponent(id)
        || !readPatientAs(copy, patientCopyPath(folder.path()), id, mmol, notAPatientFile, &copyWarning))
        return std::nullopt;
    // The list's file is preferred to the folder's copy when both can be read. The copy's warning
    // is held back until here, so the caller gets only the warning that belongs to the record
    // returned.
    UserRecord listed;
    if (readPatientAs(listed, patientFilePath(saveFolder, id), id, mmol, notAPatientFile, limitsWarning))
        return listed;
    *limitsWarning = copyWarning;
    return copy;
}

// The patient the save folder's list holds under id, read in the display unit.
ChartPatient listedPatient(const Context &ctx, const QString &id)
{
    // Checked before the path is built, since the identifier may come straight from the command
    // line and becomes part of a file name.
    if (!isSafePathComponent(id))
        throw GlucalogError(QStringLiteral("The patient identifier \"%1\" cannot be used as a file name.").arg(id));
    ChartPatient patient;
    const bool mmol = ctx.settings.displayUnit != 0;
    QString warning;
    const QString path = patientFilePath(ctx.settings.saveFolder, id);
    if (!readPatientAs(patient.record, path, id, mmol, ctx.texts.text(TextLine::NotAPatientFile), &warning))
        throw GlucalogError(QStringLiteral("There is no patient with the identifier \"%1\" (no file \"%2\").")
                                .arg(id, QDir::toNativeSeparators(path)));
    if (!warning.isEmpty())
        err() << "warning: " << warning << Qt::endl;
    // The limits were read in the display unit, and this flag travels with the record to tell
    // later code which unit that was.
    patient.limitsInMmol = mmol;
    patient.file = findFileIgnoringCase(path);
    return patient;
}

} // namespace

// Looks for the patient in a fixed order: the owner of the folder holding the file, then the
// identifier given, then the default patient file if need allows it. An identifier that
// contradicts the folder's owner is an error and not an override, so that readings are not judged
// by another patient's limits.
ChartPatient commandPatient(const Context &ctx, const QString &readingFile, const std::optional<QString> &id,
                            PatientNeed need)
{
    ChartPatient patient;
    const bool mmol = ctx.settings.displayUnit != 0;
    QString warning;
    // Captures by reference, so it prints what the reads further down put into warning, and prints
    // nothing while that is empty.
    const auto warn = [&] {
        if (!warning.isEmpty() && !(ctx.defaultPatientWarned && !id))
            err() << "warning: " << warning << Qt::endl;
    };
    const QString notAPatientFile = ctx.texts.text(TextLine::NotAPatientFile);
    if (const std::optional<UserRecord> owner =
            folderPatient(ctx.settings.saveFolder, readingFile, mmol, notAPatientFile, &warning)) {
        if (id && *id != owner->id)
            throw GlucalogError(QStringLiteral("The reading file \"%1\" belongs to the patient \"%2\", not \"%3\".")
                                    .arg(QDir::toNativeSeparators(readingFile), owner->id, *id));
        patient.record = *owner;
        patient.limitsInMmol = mmol;
        // The path is the one in the patient list, even when the record itself was taken from the
        // folder's copy.
        patient.file = findFileIgnoringCase(patientFilePath(ctx.settings.saveFolder, owner->id));
        warn();
        return patient;
    }
    if (!id) {
        // Callers that cannot work with default values stop here; the others continue and say on
        // standard error which values they use.
        if (need == PatientNeed::Required)
            throw GlucalogError(QStringLiteral("no patient for %1: pass --patient ID")
                                    .arg(QDir::toNativeSeparators(readingFile)));
        err() << "warning: no patient for " << QDir::toNativeSeparators(readingFile)
              << ": the limits, meal times and working days of default.Ini are used" << Qt::endl;
        // Without a default patient file the record's own defaults apply, in mg/dL.
        const QString path = ctx.paths.defaultPatientFile();
        if (readPatient(patient.record, path, mmol, &warning)) {
            // Set only after a successful read; otherwise the flag could claim mmol/L for defaults
            // that are in mg/dL.
            patient.limitsInMmol = mmol;
            patient.file = findFileIgnoringCase(path);
        }
        warn();
        return patient;
    }
    // Reached when the file lies in no patient folder and an identifier was given. An identifier
    // the list does not hold ends in an exception, not in the default values.
    return listedPatient(ctx, *id);
}

// Checks the identifier first, then the dates, and leaves missing dates to historyWindow, which
// gets the current time for that. The window is already overwritten when the order of the dates is
// tested, so it may be used only after a true return.
bool historyPeriod(const ChartArgs &args, ChartWindow &window, QString &error)
{
    if (!optionValue(args, "--patient")) {
        error = QStringLiteral("a history needs --patient ID");
        return false;
    }
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    if (!windowDates(args, first, last, error))
        return false;
    window = historyWindow(first, last, dt::now());
    // Equal ends are allowed. The error can also arise from --first alone, when that date lies
    // after the last day historyWindow filled in.
    if (window.first > window.last) {
        error = QStringLiteral("--first is after the last day");
        return false;
    }
    return true;
}

// Reads the whole history of the patient's folder and then picks the window from it. The result
// therefore holds both: history with everything, for views that reach beyond the period, and
// readings with the period alone. Throws when the patient is not in the list or its record cannot
// name a folder.
PatientHistory readPatientHistory(const Context &ctx, const QString &id, const ChartWindow &window)
{
    PatientHistory h;
    h.patient = listedPatient(ctx, id);
    const UserRecord &record = h.patient.record;
    // The folder name is made from the identifier and the name in the record, so both are checked
    // together before the path is built. An identifier that passed in listedPatient can still fail
    // here because of the name.
    if (!isSafePatientFolder(record.id, record.name))
        throw GlucalogError(QStringLiteral("The patient identifier or name \"%1\" cannot be used as a folder name.")
                                .arg(patientFolderName(record.id, record.name)));
    h.folder = patientFolderPath(ctx.settings.saveFolder, record.id, record.name);
    h.history = readReadingHistory(h.folder);
    // A file that cannot be read costs only its own readings: it is reported, and the history goes
    // on with the others.
    for (const HistoryFile &file : h.history.files) {
        if (!file.error.isEmpty())
            err() << "warning: " << file.error << " It is left out of the history." << Qt::endl;
    }
    h.window = window;
    h.readings = h.history.within(window.first, window.last);
    return h;
}

// The patient's file comes first, then the reading files in the history's order. Files left out
// because of an error are listed too, since the loop does not look at their error.
QStringList historyInputs(const PatientHistory &history)
{
    QStringList inputs{history.patient.file};
    for (const HistoryFile &file : history.history.files)
        inputs << file.path;
    return inputs;
}

} // namespace glucalog::cli
