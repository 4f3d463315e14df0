// The meter commands of glucalog-cli: one download, or one armed command,
// through the same session the program's download screen runs.

#include "cli/Commands.h"
#include "meter/DownloadSession.h"
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "store/TextTable.h"
#include "views/PatientEditor.h"
#include "views/PatientSession.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

#include <termios.h>

namespace glucalog::cli {

namespace {

// The download screen and the logbook as printed lines.
class CliScreens : public DownloadScreens
{
public:
    CliScreens(Context &ctx, ReadingSet &readings, const PatientSession &patient)
        : m_ctx(ctx), m_readings(readings), m_patient(patient)
    {
    }

    QString status() const override { return m_status; }
    void setStatus(const QString &text) override
    {
        // The text is kept even when nothing is printed, so status() returns exactly what was last
        // set, an empty text included.
        m_status = text;
        // The search blinks its status; say each state once.
        if (!text.isEmpty() && text != m_printed) {
            // Compared with the last printed line only: "A", "", "A" prints A once, while "A",
            // "B", "A" prints three lines.
            m_printed = text;
            out() << text << Qt::endl;
        }
    }
    // The empty overrides drop what only a screen can show; standard output carries whole lines,
    // not a moving bar.
    void setProgress(int) override {}
    void showTransferProgress(const QString &) override {}
    // Why a download filed nothing.
    void setNotice(const QString &text) override
    {
        if (!text.isEmpty())
            err() << text << Qt::endl;
    }
    void transferAnnounced(int readingCount) override
    {
        out() << "The meter announces " << readingCount << " readings." << Qt::endl;
    }
    void meterAwake() override {}
    void portOpened() override {}
    void showMessage(const QString &text) override { out() << text.trimmed() << Qt::endl; }
    void showLogbook() override
    {
        out() << "Patient: " << m_patient.id() << ' ' << m_patient.name()
              << ", " << m_readings.count << " readings" << Qt::endl;
    }
    QString saveReadingFile() override
    {
        return saveReadingSetForPatient(m_readings, m_patient.id(), m_patient.name(), m_ctx.settings.saveFolder,
                                        m_ctx.texts, dt::now(), true);
    }
    void forgetReadingFile() override {}
    void printReport() override {}
    void startNextDownload() override {}
    void reportFailure(const QString &message) override
    {
        // Each handler is optional and tested before the call, because calling an empty
        // std::function throws. A download sets onEnded and onCutOff, an armed command sets
        // onConfirmed, and the run itself sets the other three.
        if (onFailure)
            onFailure(message);
    }
    void downloadEnded(const QString &path) override
    {
        if (onEnded)
            onEnded(path);
    }
    void downloadCutOff() override
    {
        if (onCutOff)
            onCutOff();
    }
    void commandConfirmed(int) override
    {
        // The argument is not needed: a run sends at most one command, so a confirmation can only
        // mean that one.
        if (onConfirmed)
            onConfirmed();
    }
    void portLost() override
    {
        if (onPortLost)
            onPortLost();
    }
    void meterConnected() override
    {
        if (onMeterConnected)
            onMeterConnected();
    }

    std::function<void(const QString &)> onFailure;
    std::function<void(const QString &)> onEnded;
    std::function<void()> onCutOff;
    std::function<void()> onConfirmed;
    std::function<void()> onPortLost;
    std::function<void()> onMeterConnected;

private:
    Context &m_ctx;
    ReadingSet &m_readings;
    const PatientSession &m_patient;
    QString m_status;
    QString m_printed;
};

struct MeterArgs
{
    QString port;
    // The longest silence allowed, not the length of the whole run: the timer starts again
    // whenever the meter connects or data arrives.
    int waitSeconds = 60;
    QMap<QString, QString> options;
};

// False, with the reason, on a wrong command line.
bool parseMeterArgs(const QStringList &args, const QStringList &valueOptions, MeterArgs &parsed, QString &error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg != QLatin1String("--port") && arg != QLatin1String("--wait") && !valueOptions.contains(arg)) {
            error = QStringLiteral("unknown argument ") + arg;
            return false;
        }
        // Every option takes a value, and whatever follows it is that value, even if it looks like
        // an option. "--port --wait 5" makes "--wait" the port and then fails on "5" as an unknown
        // argument.
        if (i + 1 >= args.size()) {
            error = arg + QStringLiteral(" needs a value");
            return false;
        }
        const QString value = args.at(++i);
        if (arg == QLatin1String("--port")) {
            parsed.port = value;
        } else if (arg == QLatin1String("--wait")) {
            bool ok = false;
            parsed.waitSeconds = value.toInt(&ok);
            // toInt() gives 0 and clears ok for text such as "1.5" or "ten"; zero and negative
            // numbers are refused here as well, since the value becomes a timer interval.
            if (!ok || parsed.waitSeconds <= 0) {
                error = QStringLiteral("--wait needs a number of seconds above 0");
                return false;
            }
        } else {
            // A repeated option replaces the earlier value, as it does for --port and --wait
            // above.
            parsed.options.insert(arg, value);
        }
    }
    return true;
}

// One meter session on the event loop, until a done condition, a failure,
// a hang-up or --wait seconds without a word from the meter.
class MeterRun
{
public:
    // A handler of the run inside the error boundary: a failure ends the run with its message.
    template <typename Handler>
    auto guarded(Handler handler)
    {
        // Qt does not support exceptions that leave a slot and pass through its event loop, so
        // handlers connected to Qt signals that end or prolong the run go through here and turn a
        // failure into exit code 1.
        return insideBoundary(std::move(handler), [this](const QString &message) { finish(1, message); });
    }

    // Wires every event that can end the run, apart from the command's own success, to finish().
    // The caller adds its success handler to screens() before calling run().
    MeterRun(Context &ctx, const MeterArgs &args)
        : m_args(args),
          m_patient(ctx.settings, ctx.paths, ctx.texts),
          m_screens(ctx, *m_patient.readingSet, m_patient),
          m_session(*m_patient.readingSet, ctx.settings, ctx.texts, m_screens, m_patient)
    {
        QObject::connect(&m_patient, &PatientSession::newPatientStored, [](const QString &id, const QString &name) {
            out() << "New patient stored: " << id << ' ' << name << Qt::endl;
        });
        QObject::connect(&m_patient, &PatientSession::patientRegisteredElsewhere,
                         [](const QString &message) { out() << message << Qt::endl; });
        m_session.setFixedPort(args.port);
        m_screens.onFailure = [this](const QString &message) { finish(1, message); };
        // From here on, silence or a lost port means a broken transfer rather than a failed
        // search, and the wait is counted afresh.
        m_screens.onMeterConnected = [this] {
            m_connected = true;
            m_silence.start();
        };
        // start() on a running timer restarts it. With --wait 60, data at 50 and at 100 seconds
        // keeps the run alive until 160.
        QObject::connect(&m_session.CPort1, &QSerialPort::readyRead, guarded([this] { m_silence.start(); }));
        // Before a meter has connected, a lost port does not end the run: the search goes on until
        // the silence timer fires.
        m_screens.onPortLost = [this] {
            if (m_connected)
                finish(1, QStringLiteral("The connection to the meter was lost before the download ended; "
                                         "nothing was saved."));
        };
        m_silence.setSingleShot(true);
        m_silence.setInterval(args.waitSeconds * 1000);
        QObject::connect(&m_silence, &QTimer::timeout, guarded([this] {
            finish(1, m_connected ? QStringLiteral("The meter stopped sending before the download ended; "
                                                   "nothing was saved.")
                                  : noMeterMessage());
        }));
    }

    DownloadSession &session() { return m_session; }
    CliScreens &screens() { return m_screens; }
    PatientSession &patient() { return m_patient; }

    // Runs the search until finish(); returns the exit code.
    int run()
    {
        // Checked before the search starts, so a mistyped --port fails at once instead of after
        // the full wait.
        if (!m_args.port.isEmpty() && !QFileInfo::exists(m_args.port)) {
            err() << "There is no serial port " << m_args.port << '.' << Qt::endl;
            return 1;
        }
        m_session.switchSearchOn();
        m_silence.start();
        // Blocks until finish() calls exit() on the loop; the code given there is the one returned
        // here.
        const int code = m_loop.exec();
        // Two buffers have to empty in this order: flush() hands Qt's bytes to the system, then
        // tcdrain() waits until the system has sent them. The port may be closed when the search
        // found nothing, and then there is no descriptor to drain.
        if (m_session.CPort1.isOpen()) {
            // The reply to the meter's last frame may still be on its way: the
            // session's close would discard it, so let it out before closing.
            m_session.CPort1.flush();
            ::tcdrain(int(m_session.CPort1.handle()));
            m_session.CPort1.close();
        }
        return code;
    }

    // A success message goes to standard output and a failure to standard error, so a script can
    // read the result alone. exit() only asks the loop to end: the rest of the calling handler
    // still runs before run() continues.
    void finish(int code, const QString &message = QString())
    {
        if (!message.isEmpty())
            (code == 0 ? out() : err()) << message << Qt::endl;
        m_session.tmrSearchCOMM.stop();
        m_session.tmrAutoPrint.stop();
        m_loop.exit(code);
    }

private:
    QString noMeterMessage() const
    {
        // A port that never opened is not a silent meter: say why it did not.
        if (!m_session.CPort1.isOpen() && !m_session.openError().isEmpty())
            return QStringLiteral("%1 could not be opened: %2.").arg(m_session.portName(), m_session.openError());
        // With --port the given name is reported, otherwise the port the search last used, and if
        // it has none, the missing cable. No --port, no port name and the default wait give "No
        // meter cable was found within 60 seconds."
        const QString where = m_args.port.isEmpty()
            ? (m_session.portName().isEmpty() ? QStringLiteral("No meter cable was found")
                                              : QStringLiteral("No meter answered on ") + m_session.portName())
            : QStringLiteral("No meter answered on ") + m_args.port;
        // The three values go into one arg() call, which replaces all places in a single pass, so
        // a percent sign in a port name is not taken for a place.
        return QStringLiteral("%1 within %2 %3.")
            .arg(where, QString::number(m_args.waitSeconds),
                 m_args.waitSeconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    }

    // The order of the members matters: the screens and the session are built from m_patient and
    // its reading set, and the session also from m_screens. Members are destroyed in reverse, so
    // each goes before what it refers to.
    MeterArgs m_args;
    PatientSession m_patient;
    CliScreens m_screens;
    DownloadSession m_session;
    QTimer m_silence;
    QEventLoop m_loop;
    bool m_connected = false;
};

// After the command went out, the meter's confirmation ends the run.
int runArmed(MeterRun &run)
{
    // The caller must have set the session's write request already, because run() starts the
    // search straight away.
    run.screens().onConfirmed = [&run] { run.finish(0); };
    out() << "Switch the meter off and on again." << Qt::endl;
    return run.run();
}

} // namespace

int runDownload(Context &ctx, const QStringList &args)
{
    MeterArgs parsed;
    QString error;
    if (!parseMeterArgs(args, {}, parsed, error))
        return usageError("download", error);
    // Refused before the port is opened, naming the file: no warning before it.
    ctx.settingsWarned = true;
    loadSettingsAndTexts(ctx);
    checkSettingsForFiling(ctx.settings, ctx.texts);
    MeterRun run(ctx, parsed);
    // The path is printed as the run's message, so a successful download leaves it on standard
    // output with exit code 0.
    run.screens().onEnded = [&run](const QString &path) { run.finish(0, path); };
    run.screens().onCutOff = [&run] { run.finish(1); };
    return run.run();
}

int runSendId(Context &ctx, const QStringList &args)
{
    MeterArgs parsed;
    QString error;
    if (!parseMeterArgs(args, {QStringLiteral("--patient"), QStringLiteral("--name")}, parsed, error))
        return usageError("send-id", error);
    const QString id = parsed.options.value(QStringLiteral("--patient"));
    // Catches both a missing --patient and one with an empty value, before any setting is read or
    // file written.
    if (id.isEmpty())
        return usageError("send-id", QStringLiteral("--patient ID is needed"));
    loadSettingsAndTexts(ctx);

    // The editor's save first: the patient is stored (or stored again) under
    // the identifier the meter will carry.
    const PatientPlaces places = patientPlaces(ctx.settings, ctx.paths, ctx.texts);
    checkPatientIdentity(id, parsed.options.value(QStringLiteral("--name")));
    UserRecord record;
    // Keeps "no --name" apart from a name that was given: without one, a stored patient keeps its
    // name and a new one gets the placeholder name.
    const std::optional<QString> name = parsed.options.contains(QStringLiteral("--name"))
        ? std::optional<QString>(parsed.options.value(QStringLiteral("--name")))
        : std::nullopt;
    // The file as it was read: a save on another computer since then is not overwritten.
    const QString file = findFileIgnoringCase(patientFilePath(places.saveFolder, id));
    // Stores the patient in one of two ways: a known one is read and saved again, a new one starts
    // from the default patient. It is a lambda because the attempt may have to be repeated as the
    // other case.
    const auto store = [&](bool exists) {
        // The stamp is taken before the file is read, and anew on each attempt. A change between
        // the two then shows as a different stamp; stamping afterwards would pass off the newer
        // file as the one read.
        const LoadedFile loaded{file, fileStamp(file)};
        if (exists) {
            readPatientAs(record, file, id, places.displayMmol, places.errors.notAPatientFile);
            // The comparison is exact, so "ann" is refused for a stored "Ann". The throw comes
            // before the save and before the port is used, so neither the file nor the meter
            // changes.
            if (name && *name != record.name)
                throw GlucalogError(ctx.texts.text(TextLine::IdentifierTaken));
        } else {
            loadDefaultPatient(record, places);
            record.id = id;
            record.name = name.value_or(firstMetPatientName());
        }
        savePatientFiles(record, places, std::nullopt, loaded);
    };
    try {
        store(userIdExists(places.saveFolder, id));
    } catch (const PatientRegisteredElsewhere &registered) {
        // Another computer stored the patient first: that one is the patient now.
        out() << registered.message() << Qt::endl;
        // Reads the record the other computer stored, so a different --name is now refused. This
        // call is outside the try block: a second conflict leaves the command as an error instead
        // of looping.
        store(true);
    }
    out() << "Patient stored: " << record.id << ' ' << record.name << Qt::endl;

    MeterRun run(ctx, parsed);
    // Identifier and name come from the stored record, not from the command line, so the meter and
    // the session match the patient file.
    run.session().writeRequest() = identifierCommandRequest(ctx.settings.identifyCode, record.id);
    run.patient().setIdentity(record.id, record.name);
    return runArmed(run);
}

int runSendClock(Context &ctx, const QStringList &args)
{
    MeterArgs parsed;
    QString error;
    if (!parseMeterArgs(args, {QStringLiteral("--at")}, parsed, error))
        return usageError("send-clock", error);
    DateTime at = dt::now();
    if (parsed.options.contains(QStringLiteral("--at"))) {
        const std::optional<DateTime> given = dt::parseDateTime(parsed.options.value(QStringLiteral("--at")));
        // A wrong --at stops here, before the settings are read or the port is opened.
        if (!given)
            return usageError("send-clock", QStringLiteral("--at needs \"yyyy-mm-dd HH:MM:SS\""));
        at = *given;
    }
    loadSettingsAndTexts(ctx);
    MeterRun run(ctx, parsed);
    run.session().writeRequest() = clockCommandRequest(ctx.settings.identifyCode, unknownMeterPatientId(),
                                                       meterClockText(at, at));
    return runArmed(run);
}

} // namespace glucalog::cli
