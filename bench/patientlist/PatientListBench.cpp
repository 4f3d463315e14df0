// The patient list's rebuild against the floor: a bare walk that lists the same
// folders and reads the same patient files. Both run in one process on the same
// save folder, alternately, so the disk cache treats them alike.
//
//   patientlist [--keep DIR] [PATIENTS [FILES_PER_PATIENT [ROUNDS]]]     (10000 3 5)
//
// --keep builds the save folder in DIR once and reuses it on later runs (for
// profiling); without it a temporary folder is built and removed.

#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "views/PatientList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace glucalog;

namespace {

// Builds a made-up save folder, then times PatientList::rebuild and bareWalk on it in turn and
// compares their medians. Both first go over the folder once untimed, and main returns 1 if their
// counts differ from each other or from the requested number of reading files, since times for
// unequal work could not be compared. A missed goal is only printed and leaves the exit code 0.
constexpr double kGoal = 1.5;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Pads the number to 16 digits and groups them by four: 1234567 becomes 0000-0000-0123-4567.
// Different numbers give different ids, so no patient overwrites another.
QString patientId(int n)
{
    const QString digits = QStringLiteral("%1").arg(n, 16, 10, QLatin1Char('0'));
    return digits.mid(0, 4) + QLatin1Char('-') + digits.mid(4, 4) + QLatin1Char('-') + digits.mid(8, 4)
           + QLatin1Char('-') + digits.mid(12, 4);
}

void writeWithTime(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !file.setFileTime(modified, QFileDevice::FileModificationTime)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A save folder as the program leaves it: patient files in UserList, a folder
// per patient with its copy and its reading files, all with different times.
void buildSaveFolder(const QString &save, int patients, int filesPerPatient)
{
    // mkpath creates the save folder itself along the way, which the template file and the later
    // mkdir calls need.
    QDir().mkpath(joinPath(save, QStringLiteral("UserList")));
    const QString templatePath = joinPath(save, QStringLiteral("template.Inf"));
    UserRecord record;
    // The program's own writer produces one file with placeholders, and each patient's file is
    // then made by replacing bytes. The markers must come out of writePatient unchanged, or the
    // replace calls below find nothing.
    record.id = QStringLiteral("@ID@");
    record.name = QStringLiteral("@NAME@");
    record.comment = QStringLiteral("Checked_SPACE_twice_SPACE_a_SPACE_day");
    writePatient(record, templatePath, false);
    QFile templateFile(templatePath);
    templateFile.open(QIODevice::ReadOnly);
    const QByteArray patientTemplate = templateFile.readAll();
    templateFile.close();
    // Removed so that the finished save folder holds nothing but the patients' data.
    QFile::remove(templatePath);

    ReadingRecord reading;
    reading.value = 123;
    QByteArray readings;
    // These 20 lines are the content of every reading file; only the names and file times differ,
    // so the dates inside do not follow the name.
    for (int i = 0; i < 20; ++i) {
        reading.takenAt = *dt::encode(2020, 1, 1 + i, 8);
        readings += formatReadingLine(reading) + "\r\n";
    }

    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0));
    for (int p = 0; p < patients; ++p) {
        const QString id = patientId(p);
        const QString name = QStringLiteral("Patient %1").arg(p);
        QByteArray content = patientTemplate;
        content.replace("@ID@", id.toUtf8()).replace("@NAME@", name.toUtf8());
        // Patients lie 7 seconds apart: patient 10 gets 00:01:10. The copy in the patient's folder
        // gets the same content and time.
        writeWithTime(patientFilePath(save, id), content, base.addSecs(p * 7));
        const QString folder = patientFolderPath(save, id, name);
        QDir().mkdir(folder);
        writeWithTime(patientCopyPath(folder), content, base.addSecs(p * 7));
        for (int f = 0; f < filesPerPatient; ++f) {
            // Patient 2, file 1 starts 26 + 40 = 66 days after 1 January 2020 and is named
            // 20200307_20200326.csv. The modulo keeps the starts within 1500 days; one patient's
            // names stay distinct for up to 75 files, after which the starts repeat.
            const QDate first = QDate(2020, 1, 1).addDays((p * 13 + f * 40) % 1500);
            const QString file = QStringLiteral("%1_%2.csv")
                                     .arg(first.toString(QStringLiteral("yyyyMMdd")),
                                          first.addDays(19).toString(QStringLiteral("yyyyMMdd")));
            // Three days between the files of one patient, the first an hour after the patient's
            // own file.
            writeWithTime(joinPath(folder, file), readings, base.addSecs(p * 7 + f * 86400 * 3 + 3600));
        }
    }
}

struct WalkCount
{
    qint64 patientFiles = 0;
    qint64 readingFiles = 0;
    qint64 bytes = 0;
};

// The floor: what any rebuild has to do at least.
WalkCount bareWalk(const QString &save)
{
    WalkCount count;
    const QDir userList(joinPath(save, QStringLiteral("UserList")));
    // Unsorted, so the floor carries no cost for ordering names.
    for (const QString &name : userList.entryList(QDir::Files, QDir::Unsorted)) {
        QFile file(userList.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            count.bytes += file.readAll().size();
            ++count.patientFiles;
        }
    }
    const QDir root(save);
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Its files were counted above as patient files.
        if (folder == QLatin1String("UserList"))
            continue;
        for (const QString &name : QDir(root.filePath(folder)).entryList(QDir::Files, QDir::Unsorted)) {
            // Reading files are counted by name and not opened; only patient files are read.
            if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                ++count.readingFiles;
        }
    }
    return count;
}

// An even count takes the upper of the middle two: 1, 2, 3, 4 give 3. The list must not be empty,
// which holds because rounds is at least 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A missing argument leaves ok false, so it gives the fallback, as do text, 0 and negative
// numbers.
int argument(const QStringList &args, int index, int fallback)
{
    bool ok = false;
    const int value = index < args.size() ? args.at(index).toInt(&ok) : fallback;
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString keep;
    if (const int at = static_cast<int>(args.indexOf(QStringLiteral("--keep"))); at > 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        // The option and its folder are taken out so that the numbers keep their positions: after
        // "--keep DIR 500" the 500 is argument 1.
        args.remove(at, 2);
    }
    const int patients = argument(args, 1, 10000);
    const int filesPerPatient = argument(args, 2, 3);
    const int rounds = argument(args, 3, 5);

    QTemporaryDir temporary;
    if (keep.isEmpty() && !temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString base = keep.isEmpty() ? temporary.path() : keep;
    const QString save = QDir(base).filePath(QStringLiteral("Data Files"));
    // A kept folder is used as it stands, whatever sizes are asked for now; the check below stops
    // the run if its total of reading files does not fit them.
    if (keep.isEmpty() || !QFileInfo::exists(save)) {
        out() << "building " << patients << " patients with " << filesPerPatient << " reading files each in "
              << save << Qt::endl;
        buildSaveFolder(save, patients, filesPerPatient);
    }

    // Once each before timing: both then start from a warm cache.
    const WalkCount walked = bareWalk(save);
    // The timed rounds use this same list, so they rebuild one that is already filled.
    PatientList list;
    list.rebuild(save);
    qint64 listed = 0;
    for (const PatientEntry &p : list.patients())
        listed += p.fileCount;
    // With the defaults, both sides must find 10000 x 3 = 30000 reading files.
    if (list.patients().size() != walked.patientFiles || listed != walked.readingFiles
        || walked.readingFiles != qint64(patients) * filesPerPatient) {
        std::fprintf(stderr, "the rebuild and the walk disagree: %lld/%lld patients, %lld/%lld files\n",
                     static_cast<long long>(list.patients().size()), static_cast<long long>(walked.patientFiles),
                     static_cast<long long>(listed), static_cast<long long>(walked.readingFiles));
        return 1;
    }

    std::vector<double> floorMs;
    std::vector<double> rebuildMs;
    QElapsedTimer timer;
    for (int r = 0; r < rounds; ++r) {
        timer.start();
        bareWalk(save);
        floorMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        list.rebuild(save);
        rebuildMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    // Medians keep a single disturbed round from deciding the ratio.
    const double floor = median(floorMs);
    const double rebuild = median(rebuildMs);
    const double ratio = rebuild / floor;
    out() << QStringLiteral("bare walk (floor): %1 ms\n").arg(floor, 0, 'f', 1)
          << QStringLiteral("list rebuild:      %1 ms\n").arg(rebuild, 0, 'f', 1)
          << QStringLiteral("ratio:             %1x (goal at most %2x): %3\n")
                 .arg(ratio, 0, 'f', 2)
                 .arg(kGoal, 0, 'f', 1)
                 .arg(ratio <= kGoal ? QStringLiteral("goal met") : QStringLiteral("goal missed"))
          << QStringLiteral("(median of %1 rounds each, alternating)").arg(rounds) << Qt::endl;
    return 0;
}
