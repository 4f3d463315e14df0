// The current patient below the screens: what its loads and openings change,
// what they signal, and the logbook model over its readings.

#include "views/PatientSession.h"

#include "PatientListFixture.h"
#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/PatientList.h"

#include <gtest/gtest.h>

using namespace glucalog;
using namespace glucalog::test;

namespace {

const QString kAnna = QStringLiteral("1111-2222-3333-4444");

class PatientSessionTest : public ::testing::Test, public PatientListFixture
{
protected:
    PatientSessionTest() : session(settings, paths, texts)
    {
        settings.saveFolder = saveFolder();
        // What every change signalled, and how many logbook rows the model had by then.
        QObject::connect(&session, &PatientSession::patientChanged, [this](PatientSession::Changes changes) {
            changed << int(changes);
        });
        QObject::connect(&session, &PatientSession::readingsChanged,
                         [this] { rowsWhenSignalled << session.logbook().rowCount(); });
    }

    PatientEntry annaEntry()
    {
        PatientList list;
        list.rebuild(saveFolder());
        return list.patients().constFirst();
    }

    AppPaths paths{dir.path(), QStringLiteral("x")};
    SettingManager settings;
    TextTable texts;
    PatientSession session;
    QList<int> changed;
    QList<int> rowsWhenSignalled;
};

} // namespace

TEST_F(PatientSessionTest, OpeningAnEntryMakesItsPatientAndReadingsCurrentAndSaysSo)
{
    addPatient(kAnna, QStringLiteral("Anna"));
    const QString file = addReadingFile(kAnna, QStringLiteral("Anna"), QDate(2009, 3, 1), QDate(2009, 3, 15),
                                        at(2009, 3, 20));
    const PatientEntry entry = annaEntry();
    QString warning;
    session.openEntry(entry, &warning);

    EXPECT_EQ(session.id(), kAnna);
    EXPECT_EQ(session.name(), "Anna");
    EXPECT_FLOAT_EQ(session.record().upperTarget, 180);
    EXPECT_EQ(session.currentFileName, entry.readingFile);
    EXPECT_EQ(QFileInfo(session.currentFileName).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(session.readingSet->count, 2);
    // The editor fills its controls once, and the logbook has its rows before it is told.
    EXPECT_EQ(changed, QList<int>{PatientSession::Identity | PatientSession::Record});
    EXPECT_EQ(rowsWhenSignalled, QList<int>{2});
    EXPECT_EQ(session.logbook().index(1, 0).data().toString(), "002");

    // A patient without readings leaves none of Anna's behind.
    session.selectEntryWithoutReadings(entry, &warning);
    EXPECT_EQ(session.readingSet->count, 0);
    EXPECT_TRUE(session.currentFileName.isEmpty());
    EXPECT_EQ(session.logbook().rowCount(), 0);
    EXPECT_EQ(session.id(), kAnna);
}

TEST_F(PatientSessionTest, ADamagedReadingFileLeavesThePatientAndReadingsAsTheyWere)
{
    addPatient(kAnna, QStringLiteral("Anna"));
    const QString file = addReadingFile(kAnna, QStringLiteral("Anna"), QDate(2009, 3, 1), QDate(2009, 3, 15),
                                        at(2009, 3, 20));
    const PatientEntry entry = annaEntry();
    writeFile(entry.readingFile, "not,a,reading\r\n");
    session.setIdentity(QStringLiteral("2222-0000-0000-0000"), QStringLiteral("Bert"));
    session.readingSet->count = 1;
    session.currentFileName = QStringLiteral("bert.csv");
    changed.clear();

    QString warning;
    EXPECT_THROW(session.openEntry(entry, &warning), GlucalogError);
    EXPECT_EQ(session.id(), "2222-0000-0000-0000");
    EXPECT_EQ(session.name(), "Bert");
    EXPECT_EQ(session.readingSet->count, 1);
    EXPECT_EQ(session.currentFileName, "bert.csv");
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(rowsWhenSignalled.isEmpty());
}

TEST_F(PatientSessionTest, AMeterPatientMetFirstIsStoredAsTheEditorWouldStoreIt)
{
    settings.identifyCode = QStringLiteral("GLC");
    QStringList stored;
    QObject::connect(&session, &PatientSession::newPatientStored,
                     [&](const QString &id, const QString &name) { stored << id + " " + name; });
    session.matchMeterPatient(MeterPatientMatch{true, true, QStringLiteral("GLC"),
                                                QStringLiteral("5555666677778888"), false});
    ASSERT_EQ(stored, QStringList{"5555-6666-7777-8888 Noname"});
    EXPECT_EQ(session.id(), "5555-6666-7777-8888");
    EXPECT_EQ(session.name(), "Noname");
    EXPECT_TRUE(session.idMark());
    EXPECT_TRUE(session.editorIdMark());

    UserRecord onDisk;
    ASSERT_TRUE(readPatient(onDisk, patientFilePath(saveFolder(), "5555-6666-7777-8888"), false));
    // The editor shows an unknown birth date as "Year", 1, 1 and reads it back as 1 January 1990.
    EXPECT_EQ(onDisk.birth, *dt::encode(1990, 1, 1));
    EXPECT_EQ(onDisk, session.record());
    EXPECT_TRUE(QFile::exists(patientCopyPath(patientFolderPath(saveFolder(), "5555-6666-7777-8888", "Noname"))));

    // The same meter again finds the stored patient and stores nothing more.
    session.matchMeterPatient(MeterPatientMatch{true, true, QStringLiteral("GLC"),
                                                QStringLiteral("5555666677778888"), false});
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(session.name(), "Noname");
}

TEST_F(PatientSessionTest, ForeignMeterReadingsGoToTheUnknownPatient)
{
    session.setIdentity(kAnna, QStringLiteral("Anna"));
    session.fileUnderUnknownPatient();
    EXPECT_EQ(session.id(), unknownPatientId());
    EXPECT_EQ(session.name(), "New User");
    EXPECT_TRUE(QDir(saveFolder() + "/UserList").entryList(QDir::Files).isEmpty());
}

TEST_F(PatientSessionTest, LogbookRowsFollowTheAnnouncedCountThenTheReadings)
{
    // A header announces more than the set holds: rows, but no texts past the set.
    session.logbook().announceRows(ReadingSet::kCapacity + 20);
    EXPECT_EQ(session.logbook().rowCount(), ReadingSet::kCapacity + 20);
    EXPECT_FALSE(session.logbook().index(0, 0).data().isValid());
    EXPECT_FALSE(session.logbook().index(ReadingSet::kCapacity + 5, 0).data(LogbookModel::RecordRole).isValid());

    ReadingSet &set = *session.readingSet;
    set.count = 2;
    set.records[0].takenAt = *dt::encode(2009, 3, 1, 8, 0);
    set.records[0].value = 40;
    set.records[1].takenAt = *dt::encode(2009, 3, 2, 8, 0);
    set.records[1].value = 120;
    session.refreshLogbook();
    const LogbookModel &logbook = session.logbook();
    ASSERT_EQ(logbook.rowCount(), 2);
    EXPECT_EQ(logbook.index(0, LogbookModel::kValueColumn).data().toString(), " 40");
    // The colour in words for a screen reader; a reading within the target has none.
    EXPECT_EQ(logbook.index(0, LogbookModel::kValueColumn).data(Qt::AccessibleTextRole).toString(),
              " 40, " + readingBandText(ReadingBand::Hypo, texts));
    EXPECT_FALSE(logbook.index(1, LogbookModel::kValueColumn).data(Qt::AccessibleTextRole).isValid());
    EXPECT_EQ(set.firstDateTime, set.records[0].takenAt);
    EXPECT_EQ(logbook.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), texts.text(TextLine::Number));
}

// Two computers on one save folder, each with its session: a save over the
// other's save since the load is refused; the user then reloads theirs or
// overwrites with his own; a patient deleted meanwhile leaves no patient.
TEST_F(PatientSessionTest, ASaveOverAnotherComputersSaveIsRefusedThenReloadsOrOverwrites)
{
    addPatient(kAnna, QStringLiteral("Anna"));
    const auto stored = [&](const char *key) {
        return IniFile(patientFilePath(saveFolder(), kAnna)).readString("Patient Info", QLatin1String(key), "<none>");
    };
    PatientSession other(settings, paths, texts);
    session.loadById(kAnna);
    other.loadById(kAnna);
    other.record().model = QStringLiteral("theirs");
    other.save();

    session.record().model = QStringLiteral("mine");
    EXPECT_THROW(session.save(), FileChangedElsewhere);
    EXPECT_EQ(stored("Model"), "theirs");
    session.reloadTheirs();
    EXPECT_EQ(session.record().model, "theirs");
    session.record().comment = QStringLiteral("seen");
    session.save();

    other.record().model = QStringLiteral("theirs again");
    EXPECT_THROW(other.save(), FileChangedElsewhere);
    other.overwriteTheirsAtNextSave();
    other.save();
    EXPECT_EQ(stored("Model"), "theirs again");
    EXPECT_EQ(stored("Comment"), ""); // mine, as the other computer was told and chose

    ASSERT_TRUE(QFile::remove(patientFilePath(saveFolder(), kAnna)));
    try {
        session.save();
        ADD_FAILURE() << "saved over a deletion";
    } catch (const FileChangedElsewhere &e) {
        EXPECT_TRUE(e.deleted());
    }
    EXPECT_FALSE(QFileInfo::exists(patientFilePath(saveFolder(), kAnna)));
    session.reloadTheirs();
    EXPECT_TRUE(session.id().isEmpty());
    EXPECT_EQ(session.record().model, defaultPatientRecord(false).model);
}

// A first-met meter patient that another computer stored between the look and
// the save (its file appears just as this one's would): theirs is loaded and
// the session says so; nothing of this one is written.
TEST_F(PatientSessionTest, AFirstMetPatientStoredElsewhereFirstIsLoadedAndTold)
{
    static QString theirs;
    theirs = patientFilePath(saveFolder(), kAnna);
    setSaveStepHook([](SaveStep step, const QString &path) {
        if (step == SaveStep::Link && path == theirs) {
            QFile file(path);
            if (file.open(QIODevice::NewOnly))
                file.write("[Patient Info]\r\nID=" + kAnna.toUtf8() + "\r\nName=Anna\r\n");
        }
        return 0;
    });
    QStringList told;
    QObject::connect(&session, &PatientSession::patientRegisteredElsewhere,
                     [&](const QString &message) { told << message; });
    bool stored = false;
    QObject::connect(&session, &PatientSession::newPatientStored, [&] { stored = true; });
    session.setIdentity(kAnna, unknownPatientName());
    const EditorLoad load = session.loadById(kAnna);
    setSaveStepHook(nullptr);
    EXPECT_EQ(load, EditorLoad::Show);
    EXPECT_FALSE(stored);
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(session.record().name, "Anna");
    EXPECT_EQ(session.name(), "Anna");
    EXPECT_EQ(QDir(saveFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"UserList"});
}
