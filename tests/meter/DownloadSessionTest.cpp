// The download session's own rules: the search tick's states, the patient
// match and the end of a download, with the screens replaced by records and
// the patient session over a save folder of its own.

#include "meter/DownloadSession.h"
#include "views/PatientSession.h"

#include "MeterTestSupport.h"
#include "store/Errors.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <utility>
#include <stdlib.h>
#include <unistd.h>

using namespace glucalog;
using namespace glucalog::test;

namespace {

struct RecordedScreens : DownloadScreens
{
    QString status() const override { return statusText; }
    void setStatus(const QString &text) override { statusText = text; }
    void setProgress(int value) override { progress = value; }
    void transferAnnounced(int readingCount) override { announced = readingCount; }
    void meterAwake() override { awake = true; }
    void portOpened() override {}
    void showMessage(const QString &text) override
    {
        messages << text;
        log << "message";
        if (whileMessageShown)
            whileMessageShown();
    }
    void showLogbook() override { log << "logbook"; }
    QString saveReadingFile() override
    {
        log << "save " + savedUnder();
        return QStringLiteral("file");
    }
    void showTransferProgress(const QString &words) override { progressWords = words; }
    void setNotice(const QString &text) override { notice = text; }
    void forgetReadingFile() override { log << "forget file"; }
    void printReport() override { log << "print"; }
    void startNextDownload() override { log << "next download"; }
    void reportFailure(const QString &message) override { messages << message; }

    std::function<QString()> savedUnder;
    // Runs while the message box waits for the user.
    std::function<void()> whileMessageShown;
    QString statusText;
    QString progressWords;
    QString notice;
    int progress = -1;
    int announced = -1;
    bool awake = false;
    QStringList messages;
    QStringList log;
};

const QByteArray kUnset(16, char(0xAA));

// Runs the event loop until done() holds or the time is up.
template <class Done>
bool waitFor(Done done, int ms)
{
    // The condition is tested before the clock, so one that comes true in the last round still
    // counts. Without processEvents neither the port nor the timers could deliver anything while
    // the test waits.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The patient session over a save folder that knows one patient, Kim.
class Session : public ::testing::Test
{
protected:
    Session() : patients(settings, paths, texts), session(*readings, settings, texts, screens, patients)
    {
        settings.identifyCode = QStringLiteral("GLC");
        settings.saveFolder = home.filePath(QStringLiteral("data"));
        QDir().mkpath(settings.saveFolder);
        // Lines 177 and 178 come only from a language file.
        texts.loadLanguage(AppPaths{QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang"), QStringLiteral("x")}, 0);
        UserRecord kim;
        kim.id = QStringLiteral("1234-5678-9012-3456");
        kim.name = QStringLiteral("Kim");
        savePatientFiles(kim, patients.places());
        patients.setIdentity(QStringLiteral("before"), QStringLiteral("before"));
        screens.savedUnder = [this] { return patients.id() + "_" + patients.name(); };
    }

    // The name in the stored patient file of id; empty when there is none.
    QString storedName(const QString &id) const
    {
        UserRecord stored;
        if (!readPatient(stored, patientFilePath(settings.saveFolder, id), false))
            return QString();
        return stored.name;
    }

    QTemporaryDir home;
    AppPaths paths{home.path(), QStringLiteral("x")};
    SettingManager settings;
    TextTable texts;
    PatientSession patients;
    ReadingSet *readings = patients.readingSet.get();
    RecordedScreens screens;
    DownloadSession session;
};

struct MatchCase
{
    const char *name;
    QByteArray code;
    QByteArray field;
    const char *setting;
    const char *id;
    const char *shownName;
    bool mark;
    const char *stored; // the name of the patient file of id afterwards
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const MatchCase &c, std::ostream *os) { *os << c.name; }

class HeaderPatientMatch : public Session, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(HeaderPatientMatch, FilesTheMeterUnderItsPatientOnlyWithTheInstallationsCode)
{
    const MatchCase &c = GetParam();
    settings.identifyCode = QString::fromLatin1(c.setting);
    session.meter().handleFrame(headerFrame(3, c.code, c.field));
    EXPECT_EQ(screens.announced, 3);
    EXPECT_EQ(patients.id(), c.id);
    EXPECT_EQ(patients.name(), c.shownName);
    EXPECT_EQ(patients.idMark(), c.mark);
    EXPECT_EQ(patients.editorIdMark(), c.mark);
    EXPECT_EQ(storedName(c.id), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderPatientMatch,
    ::testing::Values(
        MatchCase{"KnownPatient", "GLC", "1234567890123456", "GLC", "1234-5678-9012-3456", "Kim", true, "Kim"},
        MatchCase{"FirstMet", "GLC", "1111222233334444", "GLC", "1111-2222-3333-4444", "Noname", true, "Noname"},
        MatchCase{"UnsetIdentifier", "GLC", kUnset, "GLC", "0000-0000-0000-0000", "New User", true, ""},
        MatchCase{"OtherCode", "ABC", "1234567890123456", "GLC", "0000-0000-0000-0000", "New User", false, ""},
        MatchCase{"EmptySetting", "GLC", "1234567890123456", "", "0000-0000-0000-0000", "New User", false, ""},
        MatchCase{"UnsetCodeAndIdentifier", QByteArray(3, char(0xAA)), kUnset, "GLC", "0000-0000-0000-0000",
                  "New User", false, ""}),
    [](const ::testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

TEST_F(Session, WriteModeSkipsTheMatchAndSendsTheCommand)
{
    session.writeRequest() = identifierCommandRequest("GLC", "1234-5678-9012-3456");
    session.meter().handleFrame(headerFrame(0, "GLC", "9999888877776666"));
    EXPECT_EQ(patients.id(), "before");
    EXPECT_EQ(storedName("9999-8888-7777-6666"), "");

    session.meter().handleFrame(updateDoneFrame());
    EXPECT_EQ(screens.messages, QStringList{texts.text(TextLine::IdUpdateComplete)});
    EXPECT_TRUE(patients.editorIdMark());
    session.meter().handleFrame(endFrame());
    EXPECT_EQ(screens.log, QStringList{"message"}); // the confirmation; no logbook, nothing saved
    EXPECT_TRUE(session.tmrCloseCOMM.isActive());

    session.startSearch();
    EXPECT_FALSE(session.writeRequest().writeMode);
}

TEST(MeterCommands, ClockTextComesFromThePickers)
{
    // The text is DATE followed by fourteen zero-padded digits, year to second.
    // clockCommandRequest takes the identifier with its dashes and stores the bare 16 digits that
    // the meter's field holds.
    const QString text = meterClockText(*dt::encode(2009, 3, 15), *dt::encodeTime(14, 30, 45));
    EXPECT_EQ(text, "DATE20090315143045");
    const MeterWriteRequest r = clockCommandRequest("GLC", "1234-5678-9012-3456", text);
    EXPECT_EQ(r.writeKind, 1);
    EXPECT_EQ(r.meterIdField, "1234567890123456");
}

TEST_F(Session, EndOfDownloadSavesUnderTheShownPatientThenWarns)
{
    session.meter().handleFrame(helloFrame());
    EXPECT_TRUE(screens.awake);
    EXPECT_EQ(screens.statusText, texts.text(TextLine::Connecting));
    session.meter().handleFrame(headerFrame(2, "GLC", "1234567890123456"));
    session.meter().handleFrame(readingFrame("08 09 03 0F 0E 00 00 64 00")); // meter unit mmol/L
    session.meter().handleFrame(readingFrame("08 09 03 0F 0F 00 00 65 00"));
    EXPECT_EQ(screens.progress, 2);
    session.meter().handleFrame(endFrame());

    // Byte 08 in the readings says mmol/L, which differs from the unit in the default settings,
    // hence the notice.
    EXPECT_EQ(screens.messages, QStringList{texts.text(TextLine::UnitMismatch) + "\n"});
    // The save has to come before the message, because the box waits for the user and the readings
    // must already be stored by then.
    EXPECT_EQ(screens.log, (QStringList{"logbook", "save 1234-5678-9012-3456_Kim", "message"}));
    EXPECT_EQ(readings->meterUnit, 1);
    EXPECT_FALSE(session.tmrSearchCOMM.isActive());
    EXPECT_TRUE(session.tmrCloseCOMM.isActive());
}

TEST_F(Session, FailedSaveKeepsTheSearchRunning)
{
    screens.savedUnder = []() -> QString { throw GlucalogError(QStringLiteral("no folder")); };
    session.tmrSearchCOMM.start();
    session.meter().onBytesReceived(helloFrame() + headerFrame(1, "GLC", "1234567890123456") + readingAt(1, 100), 0);
    EXPECT_THROW(session.meter().onBytesReceived(endFrame(), 1), GlucalogError);
    EXPECT_FALSE(session.tmrCloseCOMM.isActive());
    EXPECT_TRUE(session.tmrSearchCOMM.isActive());
}

// A pseudo-terminal stands in for the cable.
struct Pty
{
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
            && fcntl(master, F_SETFL, O_NONBLOCK) == 0)
            path = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    // The meter's bytes onto the line.
    void send(const QByteArray &bytes) const
    {
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    int master = -1;
    QString path;
};

// The session's port opened on the terminal, as a search tick opens it.
void openOn(DownloadSession &session, const Pty &pty)
{
    ASSERT_FALSE(pty.path.isEmpty());
    session.setFixedPort(pty.path);
    session.tmrSearchCOMMTimer();
    ASSERT_TRUE(session.CPort1.isOpen());
}

TEST_F(Session, SearchBlinksUntilThePortOpensThenIsReady)
{
    session.setFixedPort(QStringLiteral("/dev/no-such-port"));
    session.tmrSearchCOMM.start();
    patients.setEditorIdMarkShown(true);
    session.tmrSearchCOMMTimer();
    EXPECT_EQ(screens.statusText, texts.text(TextLine::Searching));
    EXPECT_FALSE(patients.editorIdMark());
    EXPECT_EQ(screens.progress, 0);
    session.tmrSearchCOMMTimer();
    EXPECT_EQ(screens.statusText, "");
    EXPECT_TRUE(session.tmrSearchCOMM.isActive());
    EXPECT_FALSE(session.CPort1.isOpen());

    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    session.setFixedPort(pty.path);
    session.tmrSearchCOMMTimer();
    EXPECT_TRUE(session.CPort1.isOpen());
    EXPECT_EQ(screens.statusText, texts.text(TextLine::Ready));
    EXPECT_FALSE(session.tmrSearchCOMM.isActive());

    // The meter's hello through the line gets the start reply.
    const QByteArray hello = helloFrame();
    ASSERT_EQ(::write(pty.master, hello.constData(), size_t(hello.size())), hello.size());
    ASSERT_TRUE(waitFor([&] { return screens.awake; }, 2000));
    char reply[8] = {};
    ASSERT_TRUE(waitFor([&] { return ::read(pty.master, reply, sizeof reply) > 0; }, 2000));
    EXPECT_EQ(hexOf(QByteArray(reply, 5)), "53 10 04 10 40");
    EXPECT_TRUE(session.tmrSearchCOMM.isActive()); // the silence watch

    session.tmrCloseCOMM.start();
    session.tmrCloseCOMMTimer();
    EXPECT_FALSE(session.CPort1.isOpen());
    EXPECT_FALSE(session.tmrCloseCOMM.isActive());
}

// The reading files under a save folder, as "patient folder/file" paths.
QStringList readingFilesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

// Everything the host has written to the meter so far.
QByteArray readReplies(int master)
{
    QByteArray replies;
    char buffer[256];
    // Ends at the first read that returns nothing; on a blocking descriptor this would hang
    // instead.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        replies.append(buffer, int(n));
    return replies;
}

// Everything the host wrote until want has come, or the time is up.
QByteArray repliesUntil(int master, const QByteArray &want, int ms)
{
    QByteArray replies;
    waitFor([&] { return (replies += readReplies(master)).endsWith(want); }, ms);
    return replies;
}

TEST_F(Session, StalenessCountsFromArrivalNotFromABusyHostsRead)
{
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(openOn(session, pty));
    const auto meterSends = [&](const QByteArray &bytes) { ASSERT_NO_FATAL_FAILURE(pty.send(bytes)); };
    const auto partialHeld = [&] { return session.meter().staleAtMs().has_value(); };

    // The rest of the hello arrives at once, but the host is busy for 150 ms
    // before its event loop reads it: the frame is answered all the same,
    // whether the port's event or the stale watch comes round first.
    const QByteArray hello = helloFrame();
    for (const bool staleWatchFirst : {false, true}) {
        SCOPED_TRACE(staleWatchFirst ? "the stale watch first" : "the port's event first");
        meterSends(hello.left(3));
        ASSERT_TRUE(waitFor(partialHeld, 10000));
        QElapsedTimer busy;
        busy.start();
        meterSends(hello.mid(3));
        int arrived = 0;
        while (busy.elapsed() < 150 || arrived < hello.size() - 3)
            ::ioctl(int(session.CPort1.handle()), FIONREAD, &arrived);
        if (staleWatchFirst)
            session.staleBytesTimer();
        EXPECT_EQ(hexOf(repliesUntil(pty.master, buildReply(0x40), 10000)), hexOf(buildReply(0x40)));
    }

    // A frame whose rest never comes is dropped: its tail, sent long after,
    // is skipped, and the header sent again whole gets the one acknowledge.
    const QByteArray header = headerFrame(0, "GLC", "1234567890123456");
    meterSends(header.left(6));
    ASSERT_TRUE(waitFor(partialHeld, 10000));
    ASSERT_TRUE(waitFor([&] { return !partialHeld(); }, 10000));
    meterSends(header.mid(6) + header + repeatRequestFrame());
    EXPECT_EQ(hexOf(repliesUntil(pty.master, buildReply(0x50), 10000)), hexOf(buildReply(0x60) + buildReply(0x50)));
}

TEST_F(Session, MeterTalkingBehindTheEndMessageIsNotActedOn)
{
    QTemporaryDir folder;
    screens.savedUnder = [&] {
        saveReadingSetForPatient(*readings, patients.id(), patients.name(), folder.path(), texts, dt::now(), true);
        return patients.id() + "_" + patients.name();
    };
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(openOn(session, pty));
    const auto meterSends = [&](const QByteArray &bytes) { ASSERT_NO_FATAL_FAILURE(pty.send(bytes)); };

    // While the unit notice waits, the meter sends its end frame again, then
    // starts over as another patient's meter.
    QStringList filesWhileShown;
    bool shown = false;
    screens.whileMessageShown = [&] {
        if (std::exchange(shown, true))
            return;
        filesWhileShown = readingFilesIn(folder.path());
        const QByteArray more = endFrame() + helloFrame() + headerFrame(2, "GLC", "5555666677778888")
            + readingAt(1, 201) + readingAt(2, 202) + endFrame();
        meterSends(more);
        // A modal box runs the event loop: the bytes reach the port meanwhile.
        ASSERT_TRUE(waitFor([&] { return session.CPort1.bytesAvailable() >= more.size(); }, 5000));
    };
    // Three readings of a meter set to mmol/L, 101 to 103 mg/dL.
    meterSends(helloFrame() + headerFrame(3, "GLC", "1234567890123456") + readingFrame("08 09 03 0F 0E 01 00 65 00")
               + readingFrame("08 09 03 0F 0E 02 00 66 00") + readingFrame("08 09 03 0F 0E 03 00 67 00") + endFrame());
    ASSERT_TRUE(waitFor([&] { return shown; }, 5000));
    QCoreApplication::processEvents();

    EXPECT_EQ(filesWhileShown.size(), 1) << "the file is written before the box waits";
    const QStringList files = readingFilesIn(folder.path());
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(files.first().startsWith("1234-5678-9012-3456_Kim/")) << files.first().toStdString();
    auto saved = std::make_unique<ReadingSet>();
    readReadingFile(*saved, folder.filePath(files.first()));
    ASSERT_EQ(saved->count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(saved->records[size_t(i)].value, 101 + i);
    EXPECT_EQ(screens.log, (QStringList{"logbook", "save 1234-5678-9012-3456_Kim", "message"}));
    EXPECT_EQ(screens.messages.size(), 1);
    EXPECT_EQ(patients.id(), "1234-5678-9012-3456");
    EXPECT_EQ(readings->count, 3);
    // One start reply and four acknowledges: the second session got no answer.
    EXPECT_EQ(hexOf(readReplies(pty.master)),
              hexOf(buildReply(0x40) + buildReply(0x60).repeated(4)));
    EXPECT_TRUE(session.tmrCloseCOMM.isActive());
}

} // namespace

namespace {

TEST_F(Session, ForeignMeterIsFiledUnderTheUnknownPatientAfterTheEditorsLoad)
{
    settings.identifyCode.clear(); // no code set: every meter is foreign
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(1, "GLC", "1234567890123456"));
    // The first byte 00 means mg/dL, so no unit notice joins the code notice.
    session.meter().handleFrame(readingFrame("00 09 03 0F 0E 00 00 64 00"));
    session.meter().handleFrame(endFrame());
    EXPECT_EQ(screens.messages, QStringList{texts.text(TextLine::IdentifyCodeMismatch)});
    EXPECT_EQ(screens.log, (QStringList{"logbook", "save 0000-0000-0000-0000_New User", "message"}));
    // The identifier the meter sent is dropped here too, so whoever asks for the decoded field
    // also gets the unknown patient.
    EXPECT_EQ(session.meter().decodedMeterIdField(), "0000-0000-0000-0000");
}

TEST_F(Session, AMeterWithNoReadingsSavesNoneOfTheLastMeters)
{
    screens.savedUnder = [this] { return QString::number(readings->count); };
    qint64 now = 0;
    const auto feed = [&](const QByteArray &frame) { session.meter().onBytesReceived(frame, now += 10); };
    feed(helloFrame());
    feed(headerFrame(3, "GLC", kUnset));
    for (int minute : {1, 2, 3})
        feed(readingAt(minute, 100 + minute));
    feed(endFrame());

    session.startSearch(); // the next Start download
    feed(helloFrame());
    feed(headerFrame(0, "GLC", kUnset));
    feed(endFrame());

    // Nothing at all for the empty meter: no file, and none is current.
    EXPECT_EQ(screens.log.filter("save"), (QStringList{"save 3"}));
    EXPECT_EQ(screens.log.last(), "message");
    EXPECT_TRUE(screens.log.contains("forget file"));
    EXPECT_EQ(screens.messages.last(), texts.text(TextLine::MeterHoldsNoReadings));
}

} // namespace

namespace {

TEST_F(Session, ProgressInWordsFollowsTheAnnouncedCount)
{
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(300, "GLC", "1234567890123456"));
    EXPECT_EQ(screens.progressWords, "Reading 0 of 300");
    session.meter().handleFrame(readingAt(1, 101));
    session.meter().handleFrame(readingAt(2, 102));
    EXPECT_EQ(screens.progressWords, "Reading 2 of 300");
    EXPECT_EQ(screens.progress, 2);

    // Filled in one pass, in the translation's order; a "%1" in the text stays as it is.
    texts.loadBytes(QByteArray("x\r\n").repeated(TextLine::ReadingProgress) + "%2: %1 (%1%)\r\n");
    EXPECT_EQ(transferProgressText(texts, 7, 9), "9: 7 (7%)");
}

// Where a download cut off is told: a box when the user left the screen, the
// download screen otherwise. Its readings are gone either way.
TEST_F(Session, ACutDownloadIsDroppedAndTold)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    session.setFixedPort(pty.path);
    session.tmrSearchCOMMTimer();
    ASSERT_TRUE(session.CPort1.isOpen());
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(3, "GLC", "1234567890123456"));
    session.meter().handleFrame(readingAt(1, 101));
    ASSERT_TRUE(session.tmrSearchCOMM.isActive()); // the silence watch

    session.leaveDownload();
    EXPECT_FALSE(session.CPort1.isOpen());
    EXPECT_FALSE(session.tmrSearchCOMM.isActive()) << "nothing may open the port again";
    EXPECT_EQ(screens.messages, QStringList{texts.text(TextLine::TransferCutOff)});
    EXPECT_EQ(readings->count, 0);
    EXPECT_EQ(session.meter().downloadIndex(), 0);

    // Left again with no download under way: nothing to tell.
    session.leaveDownload();
    EXPECT_EQ(screens.messages.size(), 1);

    // The other end hangs up in the middle of the next one.
    session.startSearch();
    EXPECT_EQ(screens.notice, "");
    session.tmrSearchCOMMTimer();
    ASSERT_TRUE(session.CPort1.isOpen());
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(3, "GLC", "1234567890123456"));
    session.meter().handleFrame(readingAt(1, 101));
    ::close(pty.master);
    pty.master = -1;
    ASSERT_TRUE(waitFor([&] { return !session.CPort1.isOpen(); }, 5000));
    EXPECT_EQ(screens.notice, texts.text(TextLine::TransferCutOff));
    EXPECT_EQ(screens.messages.size(), 1);
    EXPECT_EQ(readings->count, 0);
    EXPECT_TRUE(session.tmrSearchCOMM.isActive()); // the cable may come back
    EXPECT_FALSE(screens.log.contains("logbook"));
}

TEST_F(Session, TheMeterStartingOverIsToldOnTheDownloadScreen)
{
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(3, "GLC", "1234567890123456"));
    session.meter().handleFrame(readingAt(1, 101));
    session.meter().handleFrame(headerFrame(1, "GLC", "1111222233334444"));
    EXPECT_EQ(screens.notice, texts.text(TextLine::TransferStartedOver));
    EXPECT_EQ(screens.progress, 0);
    // The next meter's hello clears it.
    session.meter().handleFrame(endFrame());
    session.meter().startOver();
    session.meter().handleFrame(helloFrame());
    EXPECT_EQ(screens.notice, "");
}

struct AutoPrintCase
{
    const char *name;
    int readings;
    QStringList log;
    const char *notice;
};

void PrintTo(const AutoPrintCase &c, std::ostream *os) { *os << c.name; }

class AutoPrint : public Session, public ::testing::WithParamInterface<AutoPrintCase> {};

// An unattended station goes back to waiting for the next meter, whatever the
// meter held, and no box waits for a click.
TEST_P(AutoPrint, GoesBackToTheNextMeter)
{
    const AutoPrintCase &c = GetParam();
    settings.autoPrint = true;
    session.meter().handleFrame(helloFrame());
    session.meter().handleFrame(headerFrame(c.readings, "GLC", "1234567890123456"));
    for (int i = 0; i < c.readings; ++i)
        session.meter().handleFrame(readingAt(i, 100 + i));
    session.meter().handleFrame(endFrame());
    ASSERT_TRUE(session.tmrAutoPrint.isActive());
    session.tmrAutoPrintTimer();
    EXPECT_EQ(screens.log, c.log);
    EXPECT_TRUE(screens.messages.isEmpty()) << screens.messages.join('\n').toStdString();
    EXPECT_EQ(screens.notice, QString::fromUtf8(c.notice));
}

INSTANTIATE_TEST_SUITE_P(
    Station, AutoPrint,
    ::testing::Values(AutoPrintCase{"Readings", 2, {"logbook", "save 1234-5678-9012-3456_Kim", "print", "next download"}, ""},
                      AutoPrintCase{"NoReadings", 0, {"logbook", "forget file", "next download"},
                                    "The meter holds no readings."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
