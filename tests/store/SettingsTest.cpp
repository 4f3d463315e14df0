/*
 * Checks how settings are read and saved, using real files in a temporary folder and a keyring
 * held in memory. A typical test puts raw INI text on disk, calls readSettings, changes the
 * record, calls writeSettings, and then looks at the file text, the keyring entries or a second
 * read. The vault remembers passwords between calls, so tests that mean a new run of the program
 * build another vault over the same backend. The parameterised tests near the end put things that
 * cannot be read as settings in the file's place and expect the defaults, a stated reason and a
 * refused save.
 */
#include "store/Settings.h"

#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/PasswordVault.h"
#include "store/TextTable.h"
#include "support/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace glucalog;

namespace glucalog {
// Readable failures of whole-record comparisons.
static void PrintTo(const SettingManager &s, std::ostream *os)
{
    *os << "{limits " << s.hypoLimit << ' ' << s.hyperLimit << ' ' << s.upperTarget << ' ' << s.lowerTarget
        << ", default " << s.defaultGraph << s.defaultTime << s.defaultDay << ", graph " << s.graphHypo
        << s.graphHyper << s.graphMax << s.graphMin << s.graphTarget << s.graphDeviation << ", print "
        << s.trendPrintDay << s.trendPrintWeek << s.trendPrintPeriod << s.dotPrintDay << s.dotPrintWeek
        << s.dotPrintPeriod << s.piePrintAll << s.piePrintWorking << s.piePrintNonWorking << ' ' << s.pageLayout
        << ' ' << s.printerIndex << ' ' << s.autoPrint << ", formats " << s.dateFormat << ' ' << s.timeFormat
        << ", system " << s.userType << ' ' << s.language << ' ' << s.displayUnit << ' ' << s.loadedUnit << ' '
        << s.autoSave << " \"" << qPrintable(s.saveFolder) << "\" \"" << qPrintable(s.identifyCode)
        << "\", transfer " << s.transferKind << " \"" << qPrintable(s.ftpHost) << "\" \""
        << qPrintable(s.ftpUser) << "\" \"" << qPrintable(s.ftpPassword) << "\" " << s.ftpPasswordStored
        << " \"" << qPrintable(s.mailFrom) << "\" \"" << qPrintable(s.mailTo) << "\" \""
        << qPrintable(s.mailSubject) << "\" \"" << qPrintable(s.mailMessage) << "\" \""
        << qPrintable(s.transferFolder) << "\"}";
}
} // namespace glucalog

namespace {

// A keyring in memory; switched off, it answers like a machine without a secret service.
class FakeBackend : public SecretBackend
{
public:
    // Clears out first, so it is empty both when the key is missing and when the keyring is
    // unreachable; the return value tells the two apart. True with an empty out means the keyring
    // answered and has no such entry. The counter goes up before the reachability check, so failed
    // attempts count too.
    bool read(const QString &service, const QString &key, std::optional<QString> &out,
              QString &error) override
    {
        out.reset();
        ++reads;
        if (!reachable) {
            error = QStringLiteral("no secret service on the bus");
            return false;
        }
        const auto it = entries.constFind({service, key});
        if (it != entries.constEnd())
            out = *it;
        return true;
    }

    // Replaces an entry that has the same service and key. Unlike reads, writes counts successes
    // alone: an attempt on an unreachable keyring leaves it as it was.
    bool write(const QString &service, const QString &key, const QString &value, QString &error) override
    {
        if (!reachable) {
            error = QStringLiteral("no secret service on the bus");
            return false;
        }
        entries.insert({service, key}, value);
        ++writes;
        return true;
    }

    // Tests flip this between calls to play a keyring that goes away or comes back within one run.
    bool reachable = true;
    int reads = 0;
    int writes = 0;
    // Keyed by service and key together, so two installations that share a key name still have
    // separate entries.
    QMap<QPair<QString, QString>, QString> entries;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder, an
// empty keyring and a vault that remembers nothing.
class Settings : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Asked anew at each call, because the answer follows the letter case of the file that is
    // there at that moment.
    QString settingsPath() const { return paths.settingsFile(); }
    QString patientPath() const { return paths.defaultPatientFile(); }

    // Replaces the whole file, since WriteOnly alone truncates it. A failed ASSERT leaves this
    // function but not the calling test, which goes on with the old content.
    static void put(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Opened without text mode, so the \r\n line ends stay visible to the comparisons. EXPECT is
    // used because ASSERT cannot return from a function that has a result; a file that does not
    // open gives a failure and an empty string.
    static QString text(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // Takes a fresh record, so no field carries over from an earlier read. The vault is the
    // fixture's own and does carry over what it learned in this test.
    SettingManager read()
    {
        SettingManager s;
        readSettings(s, paths, vault);
        return s;
    }

    // Looks into the backend directly, past the vault, so a copy held for the session alone does
    // not show here. Without an entry the result is an empty string.
    QString storedPassword() const
    {
        return backend.entries.value({ftpPasswordService(paths), ftpPasswordKey()});
    }

    // What reading no files at all gives.
    SettingManager defaults() const
    {
        // The two folders are set by hand because they depend on where the program lies; the other
        // fields keep what the record is constructed with.
        SettingManager s;
        s.saveFolder = dir.path() + QStringLiteral("/Data Files");
        s.transferFolder = dir.path() + QStringLiteral("/User Files");
        return s;
    }

    // Members are initialised in the order they stand: paths needs the folder's name and vault is
    // given backend, so dir and backend have to come before them.
    QTemporaryDir dir;
    AppPaths paths{dir.path(), QStringLiteral("Orvex VEV")};
    FakeBackend backend;
    PasswordVault vault{backend};
};

TEST_F(Settings, NoFilesGiveTheDefaults)
{
    const SettingManager s = read();
    EXPECT_EQ(s, defaults());
    EXPECT_EQ(s.displayUnit, 0);
    EXPECT_EQ(s.loadedUnit, 0);
    EXPECT_FLOAT_EQ(s.hypoLimit, 60);
    EXPECT_FLOAT_EQ(s.hyperLimit, 500);
    EXPECT_FLOAT_EQ(s.upperTarget, 400);
    EXPECT_FLOAT_EQ(s.lowerTarget, 100);
    EXPECT_EQ(s.printerIndex, -1);
    EXPECT_EQ(s.saveFolder, dir.path() + QStringLiteral("/Data Files"));
    EXPECT_TRUE(s.identifyCode.isEmpty());
    EXPECT_FALSE(s.ftpHost.isEmpty());
    EXPECT_EQ(s.ftpPassword.size(), 7);
    EXPECT_FALSE(s.ftpPasswordStored);
    EXPECT_EQ(s.datePattern(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(s.timePattern(), QStringLiteral("AM/PM HH:MM"));
}

TEST_F(Settings, UnreadableValuesGiveTheirDefaults)
{
    // Covers words where numbers belong and keys with nothing after the equals sign, in both
    // files. Each must count as if the key were absent, not as zero: a HyperLimit of 0 in place of
    // 500 would fail the comparison.
    put(settingsPath(), "[Print]\r\nIndex=abc\r\nAutoPrint=yes\r\n[System]\r\nDefUnit=\r\n");
    put(patientPath(), "[Patient Info]\r\nHypoLimit=low\r\nHyperLimit=\r\n");
    EXPECT_EQ(read(), defaults());
}

TEST_F(Settings, LimitsAreRoundedAndHeldInTheDisplayUnit)
{
    // Rounding to whole mg/dL comes before the unit conversion. 59.6 becomes 60, and with unit 1
    // that is 60 / 18.01 = 3.3314825; converting the unrounded value would give about 3.3093, far
    // outside the tolerance below.
    put(patientPath(), "[Patient Info]\r\nHypoLimit=59.6\r\nHyperLimit=250.4\r\nUpperTarget=180\r\nLowerTarget=70.5\r\n");
    SettingManager s = read();
    EXPECT_FLOAT_EQ(s.hypoLimit, 60);
    EXPECT_FLOAT_EQ(s.hyperLimit, 250);
    EXPECT_FLOAT_EQ(s.upperTarget, 180);
    // A half goes up: 70.5 gives 71, where rounding to the nearest even number would give 70.
    EXPECT_FLOAT_EQ(s.lowerTarget, 71);

    // Any unit but 0 is mmol/L.
    for (const QByteArray &unit : {QByteArray("1"), QByteArray("2")}) {
        // Rewrites the settings file alone; the patient file from above still supplies the four
        // limits.
        put(settingsPath(), "[System]\r\nDefUnit=" + unit + "\r\n");
        s = read();
        EXPECT_NEAR(s.hypoLimit, 3.3314825, 1e-6) << unit.constData();
        EXPECT_NEAR(s.hyperLimit, 250 / 18.01, 1e-5);
        EXPECT_NEAR(s.upperTarget, 180 / 18.01, 1e-5);
        EXPECT_NEAR(s.lowerTarget, 71 / 18.01, 1e-5);
        EXPECT_EQ(s.loadedUnit, unit.toInt());
    }
}

// Any unit but 0 is read as mmol/L, so it is written back from mmol/L too: else
// every save would shrink the limits 18-fold.
TEST_F(Settings, MmolLimitsAreWrittenBackAsTheSameMgdl)
{
    for (const QByteArray &unit : {QByteArray("1"), QByteArray("2")}) {
        SCOPED_TRACE(unit.constData());
        put(settingsPath(), "[System]\r\nDefUnit=" + unit + "\r\n");
        put(patientPath(), "[Patient Info]\r\nHypoLimit=60\r\nHyperLimit=333\r\nUpperTarget=181\r\nLowerTarget=79\r\n");
        const SettingManager s = read();
        EXPECT_NEAR(s.hypoLimit, 3.3314825, 1e-6);

        // The text in the file is compared, so the way back has to round as well: 3.3314825 *
        // 18.01 is about 59.9999998 and must be written as 60.
        EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
        const IniFile patient(patientPath());
        EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("HypoLimit"), {}), QStringLiteral("60"));
        EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("HyperLimit"), {}), QStringLiteral("333"));
        EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("UpperTarget"), {}), QStringLiteral("181"));
        EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("LowerTarget"), {}), QStringLiteral("79"));
        // The unit goes back as the number it was, so 2 stays 2 although it is treated like 1.
        EXPECT_EQ(IniFile(settingsPath()).readInteger(QStringLiteral("System"), QStringLiteral("DefUnit"), -1), unit.toInt());
        EXPECT_EQ(read(), s);
    }
}

// The settings screen changes the unit and writes the limits still held in the old unit:
// the factor follows the file on disk, not the record.
TEST_F(Settings, ChangingTheUnitConvertsAtTheNextRead)
{
    put(patientPath(), "[Patient Info]\r\nHypoLimit=60\r\nHyperLimit=500\r\nUpperTarget=400\r\nLowerTarget=100\r\n");
    SettingManager s = read();
    // Changes the wanted unit alone; loadedUnit stays 0 and the limits are still mg/dL. No
    // settings file exists yet, which counts as unit 0, so the save writes 60 unconverted and then
    // DefUnit=1.
    s.displayUnit = 1;
    writeSettings(s, paths, vault);
    const IniFile patient(patientPath());
    EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("HypoLimit"), {}), QStringLiteral("60"));
    EXPECT_EQ(patient.readString(QStringLiteral("Patient Info"), QStringLiteral("UpperTarget"), {}), QStringLiteral("400"));

    // The patient file has not changed, but the settings file now says unit 1, so the same 60 is
    // read as 60 / 18.01, about 3.33.
    s = read();
    EXPECT_EQ(s.loadedUnit, 1);
    EXPECT_NEAR(s.hypoLimit, 60 / 18.01, 1e-6);
    EXPECT_NEAR(s.upperTarget, 400 / 18.01, 1e-5);

    // And back: the file says 1 while the mmol/L limits are written.
    s.displayUnit = 0;
    // The record holds about 3.33 and the file still says 1, so the limit is turned back into 60
    // before the unit becomes 0. A factor taken from displayUnit would write the 3.33 itself, and
    // the next read would round it to 3 mg/dL.
    writeSettings(s, paths, vault);
    s = read();
    EXPECT_EQ(s.loadedUnit, 0);
    EXPECT_FLOAT_EQ(s.hypoLimit, 60);
    EXPECT_FLOAT_EQ(s.upperTarget, 400);
}

TEST_F(Settings, NamesMatchWithoutRegardToCase)
{
    // idcodetool writes "[system]".
    put(settingsPath(), "[system]\r\nhid=A7Q\r\n[internet]\r\nftp host=ftp.example.org\r\n");
    // Section and key names are both matched regardless of case, while values keep theirs. The
    // second file differs from the first in the case of names alone, so the two records must be
    // equal as a whole.
    const SettingManager lower = read();
    put(settingsPath(), "[System]\r\nHID=A7Q\r\n[Internet]\r\nFTP Host=ftp.example.org\r\n");
    const SettingManager upper = read();
    EXPECT_EQ(lower.identifyCode, QStringLiteral("A7Q"));
    EXPECT_EQ(lower.ftpHost, QStringLiteral("ftp.example.org"));
    EXPECT_EQ(lower, upper);
}

TEST_F(Settings, UnknownFormatsShowAsTheFirstPattern)
{
    put(settingsPath(), "[DateFormat]\r\nGraph=7\r\n[TimeFormat]\r\nGraph=2\r\n");
    SettingManager s = read();
    EXPECT_EQ(s.datePattern(), QStringLiteral("yyyy-MM-dd"));
    // The two formats fall back differently: date format 7 shows the same pattern as format 0,
    // while time format 2 shows HH:MM and not the AM/PM HH:MM of format 0.
    EXPECT_EQ(s.timePattern(), QStringLiteral("HH:MM"));
    // The value itself goes back unchanged.
    writeSettings(s, paths, vault);
    EXPECT_EQ(read().dateFormat, 7);

    s.dateFormat = 3;
    EXPECT_EQ(s.datePattern(), QStringLiteral("dd-MM-yyyy"));
}

TEST_F(Settings, EveryFieldSurvivesWriteAndRead)
{
    // The limits are held in mmol/L and the file already says so.
    put(settingsPath(), "[System]\r\nDefUnit=1\r\n");
    // The factor is 1 / 18.01, and the result is narrowed to float: 70 mg/dL becomes about 3.8867.
    const auto mmol = [](double mgdl) { return static_cast<float>(mgdl * 0.05552470849528039496); };
    // The values below are chosen away from the defaults, so a key left out by the write or by the
    // read shows as a difference in the last comparison.
    SettingManager s;
    s.hypoLimit = mmol(70);
    s.hyperLimit = mmol(280);
    s.upperTarget = mmol(180);
    s.lowerTarget = mmol(80);
    s.defaultGraph = 2;
    s.defaultTime = 1;
    s.defaultDay = 2;
    s.graphHypo = false;
    s.graphHyper = false;
    s.graphMax = false;
    s.graphMin = false;
    s.graphTarget = false;
    s.graphDeviation = false;
    s.trendPrintDay = false;
    s.trendPrintWeek = false;
    s.trendPrintPeriod = false;
    s.dotPrintDay = false;
    s.dotPrintWeek = false;
    s.dotPrintPeriod = false;
    s.piePrintAll = false;
    s.piePrintWorking = false;
    s.piePrintNonWorking = false;
    s.pageLayout = 1;
    s.printerIndex = 3;
    s.autoPrint = true;
    s.dateFormat = 2;
    s.userType = 5;
    s.language = 4;
    s.timeFormat = 1;
    s.displayUnit = 1;
    s.loadedUnit = 1;
    s.autoSave = true;
    // The trailing slash is part of the value and must come back unchanged.
    s.saveFolder = QStringLiteral("/srv/clinic data/");
    s.identifyCode = QStringLiteral("K9Z");
    s.transferKind = 1;
    s.ftpHost = QStringLiteral("ftp.clinic.example");
    s.ftpUser = QStringLiteral("nurse");
    s.ftpPassword = QStringLiteral("p=ss; w#rd");
    s.ftpPasswordStored = true;
    // Marks the password as typed by the user. Without this mark a save leaves the keyring alone,
    // as OnlyATypedPasswordIsWritten shows.
    s.ftpPasswordChanged = true;
    s.mailFrom = QStringLiteral("ward@clinic.example");
    s.mailTo = QStringLiteral("doctor@clinic.example");
    s.mailSubject = QStringLiteral("Readings of the week");
    // Line breaks, an empty line among them, have to survive a format that keeps one value per
    // line. A host with a line break is refused instead, as RefusedWritesLeaveTheFilesAlone shows.
    s.mailMessage = QStringLiteral("Dear doctor,\n\nthe report is attached.\nRegards");
    s.transferFolder = QStringLiteral("/media/usb/Reports");

    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_EQ(storedPassword(), s.ftpPassword);

    // A new run of the program: a fresh vault over the same keyring.
    PasswordVault nextRun(backend);
    SettingManager back;
    readSettings(back, paths, nextRun);
    s.ftpPasswordChanged = false; // a fresh read holds nothing typed
    EXPECT_EQ(back, s);
}

TEST_F(Settings, WrittenKeysFollowTheFixedOrder)
{
    const SettingManager s = read();
    writeSettings(s, paths, vault);
    const QString d = dir.path();
    // The whole text is compared, so an added, lost or moved key fails here. The empty strings are
    // the blank lines between sections, and the last one is what split leaves after the final
    // \r\n. No password key appears, nor do the keys for high contrast and transfer protocol,
    // which this record has not changed from their defaults.
    const QStringList expected = {
        "[Default]", "Graph=0", "Time=0", "Day=0", "",
        "[Graph]", "Hypo=1", "Hyper=1", "Max=1", "Min=1", "Target=1", "StdDev=1", "",
        "[DateFormat]", "Graph=0", "",
        "[TimeFormat]", "Graph=0", "",
        "[System]", "UserTyper=0", "DefUnit=0", "HID=", "Save Folder=" + d + "/Data Files",
        "LangType=0", "AutoSave=0", "",
        "[Dev Print]", "Days=1", "Weeks=1", "Period=1", "",
        "[Dot Print]", "Days=1", "Target=1", "Period=1", "",
        "[Pie Print]", "AllDays=1", "WorkingDays=1", "NotWorking=1", "",
        "[Print]", "Page=0", "Index=-1", "AutoPrint=0", "",
        "[Internet]", "FTP Host=" + s.ftpHost, "FTP ID=User ID", "Save Type=0",
        "File Path=" + d + "/User Files", "",
        "[E-Mail]", "CC=Mail address", "From=Mail address", "Subject=Subject",
        "Message=Mail Message", ""};
    EXPECT_EQ(text(settingsPath()).split(QStringLiteral("\r\n")), expected);
    EXPECT_EQ(text(patientPath()),
              QStringLiteral("[Patient Info]\r\nHypoLimit=60\r\nHyperLimit=500\r\nUpperTarget=400\r\nLowerTarget=100\r\n"));
}

// High contrast is off unless chosen, and its key stays out of a file where it never was.
TEST_F(Settings, HighContrastIsWrittenOnceChosenAndReadBack)
{
    SettingManager s = read();
    EXPECT_FALSE(s.highContrast);
    writeSettings(s, paths, vault);
    EXPECT_FALSE(text(settingsPath()).contains(QStringLiteral("HighContrast")));
    s.highContrast = true;
    writeSettings(s, paths, vault);
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("HighContrast=1")));
    EXPECT_TRUE(read().highContrast);
    // The key is in the file by now, so switching off writes 0 instead of taking the key out.
    s.highContrast = false;
    writeSettings(s, paths, vault);
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("HighContrast=0")));
    EXPECT_FALSE(read().highContrast);
}

// The server identity is written only when trusted or forgotten; a save keeps
// it while the server stays the same and drops it when the host or the protocol
// changes. Plain FTP settings keep their keys.
TEST_F(Settings, TheTrustedFingerprintBelongsToOneServer)
{
    SettingManager s = read();
    s.transferProtocol = 2;
    s.ftpHost = QStringLiteral("sftp.clinic.example");
    s.sshKey = QStringLiteral("/home/nurse/.ssh/id_ed25519");
    writeSettings(s, paths, vault);
    // Has to follow the save: the fingerprint belongs to the host and protocol already in the
    // file, and a save that changed either of them afterwards would drop it.
    storeHostFingerprint(paths, QStringLiteral("SHA256:abc"));
    SettingManager back = read();
    EXPECT_EQ(back.transferProtocol, 2);
    EXPECT_EQ(back.sshKey, s.sshKey);
    EXPECT_EQ(back.hostFingerprint, QStringLiteral("SHA256:abc"));

    back.mailSubject = QStringLiteral("Week 12");
    back.hostFingerprint.clear(); // a save never writes it
    writeSettings(back, paths, vault);
    // The record held an empty fingerprint and the mail subject had changed, yet the stored value
    // is still there: neither one is a change of server.
    EXPECT_EQ(read().hostFingerprint, QStringLiteral("SHA256:abc"));

    // Stores the fingerprint anew on each call, because the change before it has removed it, then
    // applies one change to a freshly read record. The host set by the first call stays in the
    // file, so the second call differs from the file in the protocol alone.
    const auto dropped = [&](const std::function<void(SettingManager &)> &change) {
        storeHostFingerprint(paths, QStringLiteral("SHA256:abc"));
        SettingManager changed = read();
        change(changed);
        writeSettings(changed, paths, vault);
        return read().hostFingerprint.isEmpty();
    };
    EXPECT_TRUE(dropped([](SettingManager &r) { r.ftpHost = QStringLiteral("other.example"); }));
    EXPECT_TRUE(dropped([](SettingManager &r) { r.transferProtocol = 1; }));
    storeHostFingerprint(paths, QStringLiteral("SHA256:abc"));
    // An empty fingerprint means the server is forgotten. The key itself leaves the file, not just
    // its value.
    storeHostFingerprint(paths, QString());
    EXPECT_FALSE(text(settingsPath()).contains(QLatin1String("Host Fingerprint")));

    // Back to plain FTP: the protocol is written as such.
    back = read();
    back.transferProtocol = 0;
    writeSettings(back, paths, vault);
    EXPECT_EQ(read().transferProtocol, 0);
    // The raw text is checked too, because the record alone does not show whether the key was
    // written or removed.
    EXPECT_TRUE(text(settingsPath()).contains(QLatin1String("Protocol=0")));
}

TEST_F(Settings, WriteEditsInPlaceAndKeepsForeignKeys)
{
    put(settingsPath(),
        "; installed 2011\r\n"
        "[system]\r\nhid=OLD\r\nExtra=keep me\r\n\r\n"
        "[Report]\r\nDeviation=0\r\nPie=1\r\nAverage=0\r\nLogBook=1\r\n\r\n"
        "[Vendor]\r\nSerial=42\r\n");
    put(patientPath(), "[Patient Info]\r\nID=0000-0000-0000-0000\r\nHypoLimit=65\r\n");
    SettingManager s = read();
    s.identifyCode = QStringLiteral("NEW");
    writeSettings(s, paths, vault);

    const QString file = text(settingsPath());
    // The existing section is found in spite of its lower-case name and keeps its heading as
    // written. The key is rewritten in its old place but in the program's own spelling, so hid
    // becomes HID.
    EXPECT_TRUE(file.startsWith(QStringLiteral("; installed 2011\r\n[system]\r\nHID=NEW\r\nExtra=keep me\r\n")));
    // Searching for the section by exact case would have added a second one at the end of the
    // file.
    EXPECT_EQ(file.count(QStringLiteral("[system]"), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(file.contains(QStringLiteral("[Report]\r\nDeviation=0\r\nPie=1\r\nAverage=0\r\nLogBook=1\r\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("[Vendor]\r\nSerial=42\r\n")));
    // Just the beginning is compared, since the save adds the three limits that this file did not
    // have.
    EXPECT_TRUE(text(patientPath()).startsWith(QStringLiteral("[Patient Info]\r\nID=0000-0000-0000-0000\r\nHypoLimit=65\r\n")));
}

// Relative folders are the program folder's; a save keeps them relative while
// they name the same folder, so a portable installation can be moved.
TEST_F(Settings, RelativeFoldersAreTheProgramsAndStayRelative)
{
    put(settingsPath(), "[System]\r\nSave Folder=data\r\n[Internet]\r\nFile Path=out/pictures\r\n");
    SettingManager s = read();
    EXPECT_EQ(s.saveFolder, dir.filePath("data"));
    EXPECT_EQ(s.transferFolder, dir.filePath("out/pictures"));

    // The record holds absolute paths by now, so the save has to recognise that they still name
    // the folders given as relative text in the file.
    writeSettings(s, paths, vault);
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("Save Folder=data\r\n")));
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("File Path=out/pictures\r\n")));

    // This folder also lies inside the program folder, yet it is written as an absolute path: text
    // stays relative where the file had it so and the folder is the same. The other folder is
    // unchanged and keeps its relative form.
    s.saveFolder = dir.filePath("elsewhere");
    writeSettings(s, paths, vault);
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("Save Folder=") + dir.filePath("elsewhere") + "\r\n"));
    EXPECT_EQ(read().transferFolder, dir.filePath("out/pictures"));
}

TEST_F(Settings, ClearTextPasswordMovesIntoTheKeyring)
{
    put(settingsPath(), "[Internet]\r\nFTP Host=h\r\nFTP PW=s3cr3t!\r\nFTP ID=me\r\n");
    // An entry is already in the keyring, so the checks below show which one wins: the clear text
    // in the file is read, and the save puts it over the older entry.
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("older"));
    SettingManager s = read();
    EXPECT_EQ(s.ftpPassword, QStringLiteral("s3cr3t!"));
    EXPECT_TRUE(s.ftpPasswordStored);

    // The password moves although nothing marked it as typed; its standing in the file as clear
    // text is reason enough to store it.
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_EQ(storedPassword(), QStringLiteral("s3cr3t!"));
    const QString file = text(settingsPath());
    EXPECT_FALSE(file.contains(QStringLiteral("FTP PW"), Qt::CaseInsensitive));
    EXPECT_FALSE(file.contains(QStringLiteral("s3cr3t!")));
    EXPECT_TRUE(file.contains(QStringLiteral("FTP ID=me")));

    // A vault without memory has to ask the backend, which proves that the password now comes from
    // the keyring and not from a copy kept in this run.
    PasswordVault nextRun(backend);
    SettingManager back;
    readSettings(back, paths, nextRun);
    EXPECT_EQ(back.ftpPassword, QStringLiteral("s3cr3t!"));
}

TEST_F(Settings, WithoutKeyringThePasswordLivesOnlyInThisRun)
{
    put(settingsPath(), "[Internet]\r\nFTP PW=old clear\r\n");
    backend.reachable = false;
    SettingManager s = read();
    EXPECT_EQ(s.ftpPassword, QStringLiteral("old clear"));
    s.ftpPassword = QStringLiteral("hunter22");
    s.ftpPasswordChanged = true;

    // The keyring's refusal comes back as text for the user, with the backend's own reason in it,
    // and not as an exception.
    const QString warning = writeSettings(s, paths, vault);
    EXPECT_TRUE(warning.contains(QStringLiteral("could not be stored")));
    EXPECT_TRUE(warning.contains(QStringLiteral("no secret service on the bus")));
    // The old password stays where it was until the keyring takes one.
    const QString file = text(settingsPath());
    EXPECT_TRUE(file.contains(QStringLiteral("FTP PW=old clear")));
    EXPECT_FALSE(file.contains(QStringLiteral("hunter22")));
    EXPECT_TRUE(vault.hasSessionCopy(ftpPasswordService(paths), ftpPasswordKey()));

    // The copy held for this run wins over the older clear text that is still in the file.
    s = read();
    EXPECT_EQ(s.ftpPassword, QStringLiteral("hunter22"));
    // True for a session copy as well, so this flag does not prove that the keyring holds the
    // password.
    EXPECT_TRUE(s.ftpPasswordStored);

    // The keyring comes back and the user types again: stored there, and the old
    // clear text leaves the file.
    backend.reachable = true;
    s.ftpPasswordChanged = true;
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_EQ(storedPassword(), QStringLiteral("hunter22"));
    // Once the keyring has taken the password, the vault gives up its session copy.
    EXPECT_FALSE(vault.hasSessionCopy(ftpPasswordService(paths), ftpPasswordKey()));
    EXPECT_FALSE(text(settingsPath()).contains(QStringLiteral("FTP PW"), Qt::CaseInsensitive));
}

TEST_F(Settings, ClearTextPasswordStaysUntilTheKeyringTakesIt)
{
    put(settingsPath(), "[Internet]\r\nFTP PW=s3cr3t!\r\n");
    backend.reachable = false;
    // No warning this time, unlike for a typed password: the clear text is still in the file, so
    // the failed move loses nothing.
    EXPECT_TRUE(writeSettings(read(), paths, vault).isEmpty());
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("FTP PW=s3cr3t!")));

    // A later run with the keyring.
    backend.reachable = true;
    PasswordVault nextRun(backend);
    SettingManager s;
    readSettings(s, paths, nextRun);
    EXPECT_EQ(s.ftpPassword, QStringLiteral("s3cr3t!"));
    EXPECT_TRUE(writeSettings(s, paths, nextRun).isEmpty());
    EXPECT_EQ(storedPassword(), QStringLiteral("s3cr3t!"));
    EXPECT_FALSE(text(settingsPath()).contains(QStringLiteral("FTP PW"), Qt::CaseInsensitive));
}

TEST_F(Settings, OnlyATypedPasswordIsWritten)
{
    // Put into the map directly, so the writes counter stays at 0 until a save calls the backend.
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("stored"));
    SettingManager s = read();
    s.language = 1;
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    // The counter is checked and not the entry, because writing the same password back would leave
    // the entry looking untouched.
    EXPECT_EQ(backend.writes, 0) << "a save that changed only the language asked the keyring";

    s.ftpPassword = QStringLiteral("typed");
    s.ftpPasswordChanged = true;
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_EQ(backend.writes, 1);
    EXPECT_EQ(storedPassword(), QStringLiteral("typed"));
}

TEST_F(Settings, APasswordThatCouldNotBeReadIsNeverReplaced)
{
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("unseen"));
    backend.reachable = false;
    SettingManager s = read();
    // This empty password means that nothing could be read, not that the user cleared it. The
    // record is not marked as changed, and so the save below leaves the real entry in place.
    EXPECT_TRUE(s.ftpPassword.isEmpty());

    // The keyring answers again by the time the user saves other settings.
    backend.reachable = true;
    s.identifyCode = QStringLiteral("K9Z");
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_EQ(storedPassword(), QStringLiteral("unseen"));
}

// The keyring is asked once a run, when the password is first needed; a read
// without it keeps what it said. Unreachable, it is asked again at the next need.
TEST_F(Settings, TheKeyringIsAskedOnceWhenThePasswordIsFirstNeeded)
{
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("first"));
    backend.reachable = false;
    SettingManager s;
    readSettings(s, paths, vault, KeyringRead::Skip);
    EXPECT_EQ(backend.reads, 0);
    EXPECT_FALSE(s.ftpPasswordStored);
    readFtpPassword(s, paths, vault);
    // A failed attempt counts as one read, and its failure is not remembered as an answer: the
    // next call asks again.
    EXPECT_EQ(backend.reads, 1);
    EXPECT_TRUE(s.ftpPassword.isEmpty());

    backend.reachable = true;
    readFtpPassword(s, paths, vault);
    EXPECT_EQ(s.ftpPassword, QStringLiteral("first"));
    EXPECT_TRUE(s.ftpPasswordStored);
    // Someone else's change to the keyring is not looked for in this run.
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("other"));
    // Three more chances to ask, the last one a full read, and the counter stays at 2. The vault
    // answers from memory, with the value it got when the keyring first replied.
    readSettings(s, paths, vault, KeyringRead::Skip);
    readFtpPassword(s, paths, vault);
    readSettings(s, paths, vault);
    EXPECT_EQ(s.ftpPassword, QStringLiteral("first"));
    EXPECT_EQ(backend.reads, 2);

    // What this run wrote is what it reads, without asking.
    s.ftpPassword = QStringLiteral("typed");
    s.ftpPasswordChanged = true;
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    readSettings(s, paths, vault, KeyringRead::Skip);
    EXPECT_EQ(s.ftpPassword, QStringLiteral("typed"));
    EXPECT_EQ(backend.reads, 2);
}

TEST_F(Settings, AFileThatCannotBeReadRefusesTheSaveAndStaysAsItWas)
{
    const QByteArray settingsText = "[System]\r\nHID=OLD\r\n[Vendor]\r\nSerial=42\r\n";
    const QByteArray patientText = "[Patient Info]\r\nHypoLimit=65\r\nName=Clinic default\r\n";
    // Each file takes its turn as the unreadable one, and both are compared afterwards. A save
    // that wrote the first before it found the second unreadable would fail here.
    for (const QString &unreadable : {settingsPath(), patientPath()}) {
        SCOPED_TRACE(unreadable.toStdString());
        put(settingsPath(), settingsText);
        put(patientPath(), patientText);
        // Read while both files can still be opened, so the refusal comes from what the save meets
        // on disk and not from an error already in the record.
        SettingManager s = read();
        s.identifyCode = QStringLiteral("NEW");
        {
            // The inner block ends the guard's life before text() has to open both files again.
            UnreadableFile guard(unreadable);
            try {
                writeSettings(s, paths, vault);
                ADD_FAILURE() << "the save went through";
            } catch (const GlucalogError &e) {
                EXPECT_TRUE(e.message().contains(unreadable)) << e.message().toStdString();
            }
        }
        EXPECT_EQ(text(settingsPath()).toUtf8(), settingsText);
        EXPECT_EQ(text(patientPath()).toUtf8(), patientText);
    }
}

TEST_F(Settings, AnUnreadableDefaultPatientFileGivesTheBuiltInLimitsAndAWarning)
{
    put(patientPath(), "[Patient Info]\r\nHypoLimit=65\r\n");
    EXPECT_TRUE(defaultPatientFileWarning(paths).isEmpty());
    UnreadableFile guard(patientPath());
    // The file says 65 but cannot be read, so the built-in 60 applies. The read itself does not
    // fail; the separate warning below is what tells the user.
    EXPECT_EQ(read().hypoLimit, 60.0f);
    EXPECT_TRUE(defaultPatientFileWarning(paths).contains(patientPath()));
}

TEST_F(Settings, TheSettingsFileIsFoundInAnyLetterCase)
{
    const QString canonical = dir.filePath(QStringLiteral("Orvex VEV.INI"));
    EXPECT_EQ(paths.settingsFile(), canonical) << "no file yet: the program's own name";
    for (const char *name : {"Orvex VEV.ini", "orvex vev.Ini", "Orvex VEV.INI"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        put(path, "[System]\r\nHID=Q9z\r\n");
        EXPECT_EQ(paths.settingsFile(), path);
        EXPECT_EQ(read().identifyCode, QStringLiteral("Q9z"));
        SettingManager s = read();
        s.language = 2;
        writeSettings(s, paths, vault);
        // QDir matches name filters without regard to case unless told otherwise, so this one
        // pattern counts every spelling of the name.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("orvex vev.ini")}, QDir::Files).size(), 1)
            << "a second settings file beside the first";
        EXPECT_EQ(IniFile(path).readInteger(QStringLiteral("System"), QStringLiteral("LangType"), 0), 2);
        // Taken away so that the next spelling is again the sole settings file in the folder.
        QFile::remove(path);
    }
}

TEST_F(Settings, ReadingWithoutKeyringNeverFails)
{
    put(settingsPath(), "[System]\r\nHID=B2C\r\n");
    backend.entries.insert({ftpPasswordService(paths), ftpPasswordKey()}, QStringLiteral("unseen"));
    backend.reachable = false;
    SettingManager s;
    EXPECT_NO_THROW(readSettings(s, paths, vault));
    EXPECT_EQ(s.identifyCode, QStringLiteral("B2C"));
    EXPECT_TRUE(s.ftpPassword.isEmpty());
    EXPECT_FALSE(s.ftpPasswordStored);

    // Nothing that could be lost: no warning at every save on a machine without a keyring.
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    // The placeholder is not a password the user typed, and the record is not marked as changed,
    // so there is nothing to store and nothing to warn about.
    s.ftpPassword = SettingManager::ftpPasswordPlaceholder();
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
}

TEST_F(Settings, PasswordsOfTwoInstallationsAreKeptApart)
{
    QTemporaryDir other;
    const AppPaths otherPaths{other.path(), QStringLiteral("Orvex VEV")};
    SettingManager s = read();
    s.ftpPassword = QStringLiteral("first");
    s.ftpPasswordChanged = true;
    writeSettings(s, paths, vault);
    // The mark for a typed password is still set from above, so this save stores the second
    // password too, through the same vault and backend but for another folder.
    s.ftpPassword = QStringLiteral("second");
    writeSettings(s, otherPaths, vault);

    EXPECT_EQ(read().ftpPassword, QStringLiteral("first"));
    // The service name is an absolute path. That is what keeps the entries apart, since both
    // installations use the same program name and the same key.
    EXPECT_TRUE(QFileInfo(ftpPasswordService(paths)).isAbsolute());
}

TEST_F(Settings, RefusedWritesLeaveTheFilesAlone)
{
    SettingManager s = read();
    // Written as it is, this host would add lines of its own to the file: another [System] section
    // with its own HID. The refusal has to come before either file is created.
    s.ftpHost = QStringLiteral("host\r\n[System]\r\nHID=EVL");
    EXPECT_THROW(writeSettings(s, paths, vault), GlucalogError);
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    EXPECT_FALSE(QFileInfo::exists(patientPath()));

    const AppPaths missing{dir.filePath(QStringLiteral("no such folder")), QStringLiteral("Orvex VEV")};
    EXPECT_THROW(writeSettings(read(), missing, vault), GlucalogError);
}

} // namespace

TEST_F(Settings, FhirIdentifierSystemFromTheFileOrTheDefaultAndKeptByWrites)
{
    EXPECT_EQ(read().fhirIdentifierSystem, QStringLiteral("urn:glucalog:patient-id"));
    // A value of nothing but spaces counts as not set and gives the default.
    put(settingsPath(), "[FHIR]\r\nIdentifier System=   \r\n");
    EXPECT_EQ(read().fhirIdentifierSystem, SettingManager::defaultFhirIdentifierSystem());

    put(settingsPath(), "[FHIR]\r\nIdentifier System=https://clinic.example/mrn\r\n");
    SettingManager s = read();
    EXPECT_EQ(s.fhirIdentifierSystem, QStringLiteral("https://clinic.example/mrn"));
    // The settings screen has no box for it: a save leaves the file's key alone.
    s.hypoLimit = 70;
    EXPECT_TRUE(writeSettings(s, paths, vault).isEmpty());
    EXPECT_TRUE(text(settingsPath()).contains(QStringLiteral("[FHIR]\r\nIdentifier System=https://clinic.example/mrn\r\n")));
}

namespace {

// What may stand where the settings file should be, none of which can be read.
struct UnreadableKind
{
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char *name;
    // Makes it at path; false when this system does not let the test.
    std::function<bool(const QString &path)> make;
    // A piece of the expected message, searched for inside fileError, so the wording around it is
    // free to change.
    const char *reason;
};

// Reports success by its result because make does the same. A short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray noise()
{
    QByteArray bytes;
    // The start value must not be zero, because xorshift would then stay at zero and yield nothing
    // but null bytes.
    quint32 x = 2463534242u; // xorshift: the same bytes every run
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Keeps the low byte of each 32-bit state.
        bytes += char(x);
    }
    return bytes;
}

// The Fifo could block a reader for want of a writer, and /dev/zero has no end, so the kind of
// file has to be checked before its content is read. LinkLoop is a link to its own name.
// LinkToNowhere must not pass for a missing file, which would quietly give the defaults. The 3LL
// keeps the shift from overflowing an int; resize merely sets the length, 3221225472 bytes,
// without writing them.
const UnreadableKind kUnreadableKinds[] = {
    {"Fifo", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
     "not a regular file"},
    {"Folder", [](const QString &p) { return QDir().mkdir(p); }, "Is a directory"},
    {"LinkLoop", [](const QString &p) { return QFile::link(QFileInfo(p).fileName(), p); }, "symbolic links"},
    {"LinkToNowhere", [](const QString &p) { return QFile::link(p + ".gone", p); }, "No such file"},
    {"LinkToDevZero", [](const QString &p) { return QFile::link("/dev/zero", p); }, "not a regular file"},
    {"RandomBytes", [](const QString &p) { return writeFile(p, noise()); }, "not a text file"},
    {"ThreeGigabytes", [](const QString &p) { QFile f(p); return f.open(QIODevice::WriteOnly) && f.resize(3LL << 30); },
     "larger than 1 MiB"},
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the bytes of the struct.
void PrintTo(const UnreadableKind &kind, std::ostream *os) { *os << kind.name; }

// Adds the parameter through WithParamInterface, because Settings already derives from
// ::testing::Test and TestWithParam would bring in a second Test base.
class UnreadableSettings : public Settings, public ::testing::WithParamInterface<UnreadableKind>
{
};

} // namespace

// The defaults are used, the file is named with why it cannot be read, nothing
// is filed under them and no save replaces the file; once the file can be read
// again, all is as before.
TEST_P(UnreadableSettings, AreNamedAndFileNothing)
{
    // The name that settingsFile() gives for a folder without a settings file.
    const QString file = dir.filePath("Orvex VEV.INI");
    ASSERT_TRUE(GetParam().make(file)) << "cannot make one here";
    const TextTable texts;

    SettingManager s = read();
    EXPECT_NE(s.fileError.indexOf(file), -1) << s.fileError.toStdString();
    EXPECT_NE(s.fileError.indexOf(QLatin1String(GetParam().reason)), -1) << s.fileError.toStdString();
    // The error text is taken out so that the rest of the record can be compared with the defaults
    // in one go.
    SettingManager withoutError = s;
    withoutError.fileError.clear();
    EXPECT_EQ(withoutError, defaults());
    EXPECT_EQ(settingsFileWarning(s, texts), texts.text(TextLine::SettingsFileUnreadable).arg(s.fileError));
    try {
        checkSettingsForFiling(s, texts);
        ADD_FAILURE() << "readings would be filed under the defaults";
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), texts.text(TextLine::ReadingsNotSavedSettingsUnreadable).arg(s.fileError));
    }
    const QFileInfo before(file);
    EXPECT_THROW(writeSettings(s, paths, vault), GlucalogError);
    EXPECT_EQ(QFileInfo(file).isSymLink(), before.isSymLink());
    EXPECT_EQ(QFileInfo(file).isDir(), before.isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("default.Ini"))) << "the save went halfway";

    // QFile::remove does not take folders, so rmdir clears that kind. For the links it removes the
    // link and not its target, which matters for /dev/zero.
    QFile::remove(file) || QDir().rmdir(file);
    put(file, "[System]\r\nHID=K9Z\r\n");
    // A fresh read of the same path carries no error over, so the warning is gone and filing is
    // allowed again.
    s = read();
    EXPECT_TRUE(s.fileError.isEmpty());
    EXPECT_TRUE(settingsFileWarning(s, texts).isEmpty());
    EXPECT_NO_THROW(checkSettingsForFiling(s, texts));
    EXPECT_EQ(s.identifyCode, "K9Z");
}

// The lambda names each instance after its kind instead of its index, so a failure reads
// Kinds/UnreadableSettings.AreNamedAndFileNothing/Fifo.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettings, ::testing::ValuesIn(kUnreadableKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// A file its user may not read, as an ordinary user meets it.
TEST_F(Settings, ASettingsFileWithoutReadPermissionIsNamed)
{
    put(settingsPath(), "[System]\r\nHID=K9Z\r\n");
    UnreadableFile guard(settingsPath());
    // A process with root rights opens the file whatever its mode is, and then there is no refusal
    // to test.
    if (QFile(settingsPath()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this process reads past file modes";
    const SettingManager s = read();
    EXPECT_NE(s.fileError.indexOf(settingsPath()), -1);
    EXPECT_NE(s.fileError.indexOf("Permission denied"), -1) << s.fileError.toStdString();
    // The file says K9Z, so an empty code shows that nothing of its content was used.
    EXPECT_TRUE(s.identifyCode.isEmpty());
}
