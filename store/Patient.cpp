/*
 * Turns patient records into INI files and back, and finds, creates and names the files and
 * folders they live in. The files hold limits as whole mg/dL; reading checks them as a set in that
 * unit and only then converts to mmol/L if asked, and writing converts back and rounds. Reading
 * fills a local record and hands it over when complete, so an exception leaves the caller's record
 * as it was. Writing starts from the file already at the path, so keys this code does not know
 * survive. Loading by identifier ties these together: it checks the identifier, makes the list
 * folder, reads the patient's file, and otherwise falls back to the default file.
 */
#include "store/Patient.h"

#include "store/Errors.h"
#include "store/GlucoseUnit.h"
#include "store/IniFile.h"
#include "store/Paths.h"
#include "store/SafeSave.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace glucalog {

namespace {

const QString kInfo = QStringLiteral("Patient Info");
const QString kWorking = QStringLiteral("Working Time");
const QString kNotWorking = QStringLiteral("Not Working Time");
const QString kIsWorking = QStringLiteral("Is Working");

// Indexed by slot, in the same order as the cases of TimeRecord::text(); if the two orders differ,
// a meal time is stored under another meal's key.
const char *const kSlotKeys[TimeRecord::SlotCount] = {
    "BF_Breakfast", "AF_Breakfast", "BF_Lunch", "AF_Lunch", "BF_Dinner", "AF_Dinner", "Night"};
// Day 0 is Sunday. These spellings are the keys in the files: with one changed, existing files
// would give the default for that day.
const char *const kDayKeys[7] = {"SUN", "MON", "TUE", "WEN", "THU", "FRI", "SAT"};

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A line break inside a value would start a new line of the file, and so a new key.
QString oneLine(const QString &text, const char *what)
{
    // Throwing here stops the write while the text is still only in memory, so the file on disk
    // keeps its old content.
    if (hasLineBreak(text))
        throw GlucalogError(QStringLiteral("The patient's %1 cannot be stored: it contains a line break.")
                                .arg(QLatin1String(what)));
    return text;
}

// The comment is meant to arrive encoded; one that does not still keeps its breaks.
QString commentLine(const QString &comment)
{
    QString line = comment;
    // The pair goes first: "a\r\nb" becomes "a_NEWLINE_b", while replacing single characters first
    // would give two markers and an extra blank line after decoding.
    line.replace(QLatin1String("\r\n"), QLatin1String("_NEWLINE_"));
    line.replace(QLatin1Char('\r'), QLatin1String("_NEWLINE_"));
    line.replace(QLatin1Char('\n'), QLatin1String("_NEWLINE_"));
    return line;
}

void readTimes(const IniFile &ini, const QString &section, TimeRecord &times)
{
    // A missing key takes the default of its own slot, so a file with only some meal times still
    // yields a full set.
    const TimeRecord defaults;
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
        times.text(slot) = ini.readString(section, TimeRecord::key(slot), defaults.text(slot));
}

void writeTimes(IniFile &ini, const QString &section, const TimeRecord &times)
{
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        // Every reader expects the long 24-hour form; a text that is no time is kept as it is.
        const std::optional<DateTime> t = times.timeOfDay(slot);
        ini.writeString(section, TimeRecord::key(slot),
                        t ? dt::format(*t, QStringLiteral("hh:nn:ss"))
                          : oneLine(times.text(slot), "meal time"));
    }
}

// "nan", "inf" and numbers that no double holds (1e400, 1e-400) read as missing;
// written into a limit, they are hostile.
bool isOutOfRangeNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return !std::isfinite(value);
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return decimal.match(text).hasMatch();
}

} // namespace

QString TimeRecord::key(int slot)
{
    // The assertion vanishes in release builds, where a slot outside 0 to 6 would read beyond the
    // table; callers must keep the range.
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    return QLatin1String(kSlotKeys[slot]);
}

QString &TimeRecord::text(int slot)
{
    // Casting const away is valid because this object is not const here; it lets one switch serve
    // both overloads.
    return const_cast<QString &>(std::as_const(*this).text(slot));
}

const QString &TimeRecord::text(int slot) const
{
    switch (slot) {
    case 0: return BF_Breakfast;
    case 1: return AF_Breakfast;
    case 2: return BF_Lunch;
    case 3: return AF_Lunch;
    case 4: return BF_Dinner;
    case 5: return AF_Dinner;
    // In a release build any slot outside 0 to 6 ends up here too and gets the night time.
    default: Q_ASSERT(slot == 6); return Night;
    }
}

std::optional<DateTime> TimeRecord::timeOfDay(int slot) const
{
    // Empty when the text is no time; writeTimes then stores the text itself.
    return dt::parseTime(text(slot));
}

QString UserRecord::dayKey(int day)
{
    Q_ASSERT(day >= 0 && day < 7);
    return QLatin1String(kDayKeys[day]);
}

QString encodeComment(const QString &text)
{
    QString encoded = text;
    // Reading an INI value trims blanks at its ends, so spaces are stored as markers: " a b"
    // becomes "_SPACE_a_SPACE_b" and keeps its first blank.
    encoded.replace(QLatin1Char(' '), QLatin1String("_SPACE_"));
    encoded.replace(QLatin1String("\r\n"), QLatin1String("_NEWLINE_"));
    return encoded;
}

QString decodeComment(const QString &encoded)
{
    QString text = encoded;
    text.replace(QLatin1String("_SPACE_"), QLatin1String(" "));
    // Each marker becomes a full "\r\n", so a lone "\n" that commentLine stored comes back as the
    // pair.
    text.replace(QLatin1String("_NEWLINE_"), QLatin1String("\r\n"));
    return text;
}

int thresholdMgdl(float limit, bool limitInMmol)
{
    // Rounds halves up: 69.5 mg/dL gives floor(70.0) = 70. patientIni rounds the same way, so a
    // limit compared in memory agrees with the one stored.
    const double mgdl = std::floor(static_cast<double>(limit) * (limitInMmol ? kMgdlPerMmol : 1.0) + 0.5);
    // NaN must leave before the clamp, which would pass it through to a cast with undefined
    // result. The 0 returned lies below the plausible range, so checkLimitsToStore rejects it.
    if (std::isnan(mgdl))
        return 0;
    // Clamping comes before the cast because converting a double beyond the range of int is
    // undefined; infinities end at the int limits.
    return static_cast<int>(std::clamp(mgdl, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

bool plausibleLimits(const LimitsMgdl &l)
{
    // Written as positive comparisons so that NaN fails them. Neighbouring limits may coincide,
    // but the target range may not be empty: 70, 70, 180, 180 passes and 70, 100, 100, 180 does
    // not.
    const auto shown = [](double v) { return v >= 10 && v <= 600; };
    return shown(l.hypo) && shown(l.lower) && shown(l.upper) && shown(l.hyper) && l.hypo <= l.lower
           && l.lower < l.upper && l.upper <= l.hyper;
}

void checkLimitsToStore(float hypo, float lower, float upper, float hyper, bool inMmol)
{
    // The rounded values are checked, since those reach the file: 9.6 mg/dL passes as 10, while
    // targets of 99.6 and 100.4 both become 100 and are refused. patientIni makes no such check,
    // so callers run this before writing; otherwise the next read may discard the limits.
    const auto mgdl = [inMmol](float v) { return double(thresholdMgdl(v, inMmol)); };
    if (!plausibleLimits({mgdl(hypo), mgdl(lower), mgdl(upper), mgdl(hyper)}))
        throw GlucalogError(QStringLiteral("The limits must lie between 10 and 600 mg/dL (0.6 and 33.3 mmol/L), with the hypo "
                          "limit at or below the lower target, the lower target below the upper target and the "
                          "hyper limit at or above the upper target."));
}

// The four limits stand or fall together: one bad value replaces them all with the defaults,
// because a mixture could be out of order. The warning is set only in that case and never cleared,
// so callers pass an empty string.
LimitsMgdl readPatientLimits(const IniFile &ini, QString *warning)
{
    const LimitsMgdl defaults;
    bool numbers = true;
    const auto read = [&](const char *key, double def) {
        const QString name = QLatin1String(key);
        // The raw text is examined as well because readFloat quietly gives the default for
        // "1e400", which would hide the bad entry. A missing key gives an empty text and causes no
        // warning by itself.
        numbers = numbers && !isOutOfRangeNumber(ini.readString(kInfo, name, QString()));
        return std::floor(ini.readFloat(kInfo, name, def) + 0.5);
    };
    const LimitsMgdl read4{read("HypoLimit", defaults.hypo), read("LowerTarget", defaults.lower),
                           read("UpperTarget", defaults.upper), read("HyperLimit", defaults.hyper)};
    if (numbers && plausibleLimits(read4))
        return read4;
    if (warning)
        *warning = QStringLiteral("The limits in \"%1\" are no numbers, beyond 10 to 600 mg/dL or out of order: "
                                  "the default limits are used.")
                       .arg(QDir::toNativeSeparators(ini.path()));
    return defaults;
}

// False means there is no path or no such file, and the record is untouched; a file that exists
// but cannot be read throws instead, so the two cases stay apart.
bool readPatient(UserRecord &record, const QString &path, bool toMmol, QString *limitsWarning)
{
    if (path.isEmpty())
        return false;
    const QString found = findFileIgnoringCase(path);
    if (!QFileInfo(found).isFile())
        return false;
    const IniFile ini(found);
    if (ini.unreadable())
        throw GlucalogError(ini.readError());

    const UserRecord d;
    const LimitsMgdl limits = readPatientLimits(ini, limitsWarning);
    // Applied after the plausibility check, which works in mg/dL. The result is not rounded, so
    // converting back on writing lands on the same whole mg/dL.
    const auto limit = [&](double mgdl) { return static_cast<float>(toMmol ? mgdl * kMmolPerMgdl : mgdl); };

    UserRecord r;
    r.id = ini.readString(kInfo, QStringLiteral("ID"), d.id);
    r.name = ini.readString(kInfo, QStringLiteral("Name"), d.name);
    // A missing or unparsable birth date is held as 0.0.
    r.birth = dt::parseDateTime(ini.readString(kInfo, QStringLiteral("Birth"), QString())).value_or(0.0);
    r.gender = ini.readBool(kInfo, QStringLiteral("SEX"), d.gender);
    r.model = ini.readString(kInfo, QStringLiteral("Model"), d.model);
    r.comment = ini.readString(kInfo, QStringLiteral("Comment"), d.comment);
    r.upperTarget = limit(limits.upper);
    r.lowerTarget = limit(limits.lower);
    r.hyperLimit = limit(limits.hyper);
    r.hypoLimit = limit(limits.hypo);
    readTimes(ini, kWorking, r.workingTimes);
    readTimes(ini, kNotWorking, r.notWorkingTimes);
    for (int day = 0; day < 7; ++day)
        r.workingDays[day] = ini.readBool(kIsWorking, UserRecord::dayKey(day), d.workingDays[day]);

    record = r;
    return true;
}

// Guards against taking another patient's data. The file search ignores letter case, so asking for
// "AB1" may open "ab1.Inf"; the identifier inside is compared exactly, and a difference throws.
bool readPatientAs(UserRecord &record, const QString &path, const QString &id, bool toMmol,
                   const QString &notAPatientFile, QString *limitsWarning)
{
    UserRecord read;
    if (!readPatient(read, path, toMmol, limitsWarning))
        return false;
    if (read.id.isEmpty())
        throw GlucalogError(notAPatientFile.arg(QDir::toNativeSeparators(findFileIgnoringCase(path))));
    if (read.id != id)
        throw GlucalogError(QStringLiteral("The patient file \"%1\" holds the identifier \"%2\", not \"%3\".")
                                .arg(QDir::toNativeSeparators(findFileIgnoringCase(path)), read.id, id));
    record = read;
    return true;
}

QString patientFileRefusal(const QString &path, const QString &notAPatientFile)
{
    // An empty result means the file is accepted. The path is used as spelt, and a missing file
    // reads as empty, has no ID and is therefore refused as no patient file. Limits are not looked
    // at.
    const IniFile ini(path);
    if (ini.unreadable())
        return ini.readError();
    if (ini.readString(kInfo, QStringLiteral("ID"), QString()).isEmpty())
        return notAPatientFile.arg(QDir::toNativeSeparators(path));
    return QString();
}

UserRecord defaultPatientRecord(bool toMmol)
{
    UserRecord record;
    if (toMmol) {
        // Pointers, so that the loop changes the record's own fields; the built-in defaults are in
        // mg/dL.
        for (float *limit : {&record.upperTarget, &record.lowerTarget, &record.hyperLimit, &record.hypoLimit})
            *limit = static_cast<float>(*limit * kMmolPerMgdl);
    }
    return record;
}

// False has two meanings for the record: with no file it stays as the caller passed it, and with
// an unreadable file it holds the built-in defaults.
bool readDefaultPatient(UserRecord &record, const QString &path, bool toMmol)
{
    try {
        return readPatient(record, path, toMmol);
    } catch (const GlucalogError &) {
        // Only an existing file that cannot be read gets here.
        record = defaultPatientRecord(toMmol);
        return false;
    }
}

namespace {

// The patient file at path with every field of the record written into it.
IniFile patientIni(const UserRecord &record, const QString &path, bool fromMmol)
{
    // Loading the existing file first keeps its other keys, comments and line order. Nothing
    // reaches the disk here; the caller decides how to save.
    IniFile ini(path);

    const double factor = fromMmol ? kMgdlPerMmol : 1.0;
    const auto writeLimit = [&](const char *key, float value) {
        // With a factor near 18, 5.5 mmol/L becomes about 99 and is stored as "99", without
        // decimals.
        const double mgdl = std::floor(static_cast<double>(value) * factor + 0.5);
        ini.writeString(kInfo, QLatin1String(key), QString::number(mgdl, 'f', 0));
    };

    ini.writeString(kInfo, QStringLiteral("ID"), oneLine(record.id, "identifier"));
    ini.writeString(kInfo, QStringLiteral("Name"), oneLine(record.name, "name"));
    ini.writeString(kInfo, QStringLiteral("Birth"), dt::format(record.birth, QStringLiteral("yyyy-mm-dd")));
    ini.writeBool(kInfo, QStringLiteral("SEX"), record.gender);
    ini.writeString(kInfo, QStringLiteral("Model"), oneLine(record.model, "meter model"));
    ini.writeString(kInfo, QStringLiteral("Comment"), commentLine(record.comment));
    writeLimit("UpperTarget", record.upperTarget);
    writeLimit("LowerTarget", record.lowerTarget);
    writeLimit("HyperLimit", record.hyperLimit);
    writeLimit("HypoLimit", record.hypoLimit);
    writeTimes(ini, kWorking, record.workingTimes);
    writeTimes(ini, kNotWorking, record.notWorkingTimes);
    for (int day = 0; day < 7; ++day)
        ini.writeBool(kIsWorking, UserRecord::dayKey(day), record.workingDays[day]);

    return ini;
}

} // namespace

bool writePatient(const UserRecord &record, const QString &path, bool fromMmol)
{
    if (path.isEmpty())
        return false;
    // An existing file spelt ".INF" is edited, not joined by a second one.
    // Patient files live in the save folder, pat.Inf in the patient's folder.
    patientIni(record, findFileIgnoringCase(path), fromMmol).save(SaveLinks::Refuse);
    return true;
}

bool registerPatient(const UserRecord &record, const QString &path, bool fromMmol)
{
    // Unlike writePatient, this uses the path exactly as spelt and goes through toBytes() rather
    // than save(), so the new-file save decides the outcome and its result is passed on.
    return saveNewFileAtomically(path, patientIni(record, path, fromMmol).toBytes());
}

QString patientFilePath(const QString &saveFolder, const QString &id)
{
    // "A12" gives "UserList/A12.Inf" below the save folder. The identifier is not checked here, so
    // callers make sure first that it can be a path component.
    return joinPath(joinPath(saveFolder, QStringLiteral("UserList")), id + QStringLiteral(".Inf"));
}

QString patientFolderName(const QString &id, const QString &name)
{
    return id + QLatin1Char('_') + name;
}

bool isSafePatientFolder(const QString &id, const QString &name)
{
    // An empty name is allowed, since the folder is then "A12_", still a valid single component.
    return isSafePathComponent(id) && (name.isEmpty() || isSafePathComponent(name));
}

QString patientIdOfFolder(const QString &folderName)
{
    const qsizetype cut = folderName.indexOf(QLatin1Char('_'));
    // "A12_Ann" gives "A12". The test covers both a missing underscore (-1) and one at the very
    // start (0), where there is no identifier to return.
    return cut <= 0 ? QString() : folderName.left(cut);
}

QString patientFolderPath(const QString &saveFolder, const QString &id, const QString &name)
{
    return joinPath(saveFolder, patientFolderName(id, name));
}

QString patientCopyPath(const QString &patientFolder)
{
    return joinPath(patientFolder, QStringLiteral("pat.Inf"));
}

// Finds a patient's folder that carries another name part, such as "A12_Ann" when "A12_Anna" is
// wanted, and renames it. It acts only when the wanted folder is absent and exactly one candidate
// proves to be this patient's.
void restoreMovedPatientFolder(const QString &saveFolder, const QString &id, const QString &name)
{
    if (saveFolder.isEmpty() || !isSafePatientFolder(id, name))
        return;
    const QString folder = patientFolderPath(saveFolder, id, name);
    if (QFileInfo::exists(folder))
        return;
    QString moved;
    const QDir save(saveFolder);
    // The pattern is only a first sieve: for the identifier "A" it also matches "A_1_Bob", and it
    // ignores letter case. The exact identifier inside pat.Inf decides.
    for (const QString &candidate : save.entryList({patientFolderName(id, QStringLiteral("*"))}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = save.filePath(candidate);
        UserRecord copy;
        try {
            if (QFileInfo(path).isSymLink()
                || !readPatient(copy, findFileIgnoringCase(patientCopyPath(path)), false) || copy.id != id)
                continue;
        } catch (const GlucalogError &) {
            // A copy that cannot be read proves nothing about its owner, so the folder is passed
            // over and the search goes on.
            continue;
        }
        if (!moved.isEmpty())
            return; // two of them: nothing tells which one
        moved = path;
    }
    if (!moved.isEmpty())
        QDir().rename(moved, folder);
}

bool loadPatientByIdentifier(UserRecord &record, const QString &editorId,
                             const QString &mainWindowId, const QString &saveFolder,
                             const QString &defaultPatientFile, bool toMmol,
                             const PatientFolderErrors &errors)
{
    // id chooses the file to read; shownId is what the record carries when no such file exists.
    // True means the patient's file was read, false that the record was prepared from the default
    // file.
    QString id = editorId;
    QString shownId = mainWindowId;
    if (id.isEmpty()) {
        // A new patient starts from the default file, which the editor then shows.
        readDefaultPatient(record, defaultPatientFile, toMmol);
        shownId = record.id;
        id = record.id.isEmpty() ? unknownPatientId() : record.id;
    }
    if (saveFolder.isEmpty())
        throw GlucalogError(errors.saveFolderEmpty);
    // This must come before any path is built from the identifier: one such as "../x" would lead
    // outside the list folder.
    if (!isSafePathComponent(id))
        throw GlucalogError(
            QStringLiteral("The patient identifier \"%1\" cannot be used as a file name.").arg(id));
    makeFolderInSaveFolder(joinPath(saveFolder, QStringLiteral("UserList")), errors);

    if (readPatientAs(record, patientFilePath(saveFolder, id), id, toMmol, errors.notAPatientFile))
        return true;
    readDefaultPatient(record, defaultPatientFile, toMmol);
    // Set after the default file is read, because that read replaces the whole record, identifier
    // included.
    record.id = shownId.isEmpty() ? unknownPatientId() : shownId;
    return false;
}

PatientFolderErrors patientFolderErrors(const TextTable &texts)
{
    // The values are matched to the fields by position alone, so this order must follow the
    // struct's declaration; two swapped texts would still compile.
    return PatientFolderErrors{texts.text(TextLine::SaveFolderEmpty),
                               texts.text(TextLine::FolderNotFoundOrCreated),
                               texts.text(TextLine::NotAPatientFile),
                               texts.text(TextLine::SaveFolderNotFound),
                               texts.text(TextLine::PatientChangedElsewhere),
                               texts.text(TextLine::PatientDeletedElsewhere),
                               texts.text(TextLine::PatientRegisteredElsewhere)};
}

bool makeFolderInSaveFolder(const QString &folder, const PatientFolderErrors &errors)
{
    const QFileInfo info(folder);
    // A symbolic link counts as present even when its target is missing, so nothing is created in
    // its place. True is returned only when this call made the folder.
    if (info.isDir() || info.isSymLink())
        return false;
    // Cleaning first drops a trailing slash; without it the parent of "data/UserList/" would come
    // out as "data/UserList" itself.
    const QString saveFolder = QDir::cleanPath(QFileInfo(QDir::cleanPath(folder)).path());
    if (!QFileInfo(saveFolder).isDir())
        throw GlucalogError(errors.folderNotCreated + QLatin1Char('\n')
                            + errors.saveFolderNotFound.arg(QDir::toNativeSeparators(saveFolder)));
    // mkdir makes one level only, so a save folder that disappears after the check above is not
    // silently recreated. The process's umask narrows the mode.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        // Another computer sharing the save folder may have made it a moment ago.
        if (errno == EEXIST && QFileInfo(folder).isDir())
            return false;
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw GlucalogError(QStringLiteral("%1\n\"%2\": %3")
                                .arg(errors.folderNotCreated, QDir::toNativeSeparators(folder), reason));
    }
    return true;
}

} // namespace glucalog
