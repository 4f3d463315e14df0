// The program's start-up against its floor: a minimal Qt Widgets window that
// shows one line of bold text in the program's font family (font configuration,
// the font database and the first font engine are part of any window with
// words), and beside it a bare window with no text. Each is started in turn and
// timed until its first window is exposed, seen from outside by an X client: it
// watches the root window for new top-level windows, asks each one for its
// Expose events before the window can be mapped, and stops the clock at the
// first Expose of a window of the started process. The process is then killed.
// The ratio of the program's median to the text window's is the figure; the
// goal is 1.2.
//
// The program runs from a throw-away copy of the build's program folder (its
// settings land beside it), with a runtime folder of its own for its lock, so
// no user file changes. $DISPLAY and $DBUS_SESSION_BUS_ADDRESS are used when
// set; otherwise the bench starts an Xvfb or a session bus of its own and stops
// it at the end.
//
//   startup [ROUNDS [FOLDER]]    (8 rounds, one untimed start of each first; the
//                                build's program folder, or another build's)

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kDefaultRounds = 8;
constexpr double kRatioGoal = 1.2;
constexpr int kExposeLimitMs = 30000;
constexpr int kServerLimitMs = 10000;
constexpr int kAttempts = 10;

pid_t g_xvfb = 0;
pid_t g_bus = 0;
pid_t g_started = 0;

void stopStarted()
{
    if (g_started > 0) {
        ::kill(g_started, SIGKILL);
        ::waitpid(g_started, nullptr, 0);
        g_started = 0;
    }
}

void stopProcesses()
{
    stopStarted();
    for (pid_t *server : {&g_bus, &g_xvfb}) {
        if (*server > 0) {
            ::kill(*server, SIGTERM);
            ::waitpid(*server, nullptr, 0);
            *server = 0;
        }
    }
}

struct Failure
{
    QString message;
};

// Ends the bench through main, so the temporary folders go too.
[[noreturn]] void fail(const QString &message)
{
    throw Failure{message};
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Starts a server of the bench's own that tells on a descriptor where it is
// (Xvfb its display number, dbus-daemon its address); returns that line. Each
// "%fd%" in args becomes the descriptor's number.
QByteArray startServer(pid_t &pid, std::vector<std::string> args, const QString &what)
{
    int fds[2];
    if (::pipe(fds) != 0)
        fail(QStringLiteral("no pipe for %1").arg(what));
    for (std::string &arg : args) {
        if (const size_t at = arg.find("%fd%"); at != std::string::npos)
            arg.replace(at, 4, std::to_string(fds[1]));
    }
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid < 0)
        fail(QStringLiteral("cannot fork for %1").arg(what));
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray line;
    const auto start = std::chrono::steady_clock::now();
    while (!line.endsWith('\n')) {
        const int left = kServerLimitMs - int(msSince(start));
        pollfd pfd{fds[0], POLLIN, 0};
        char c;
        if (left <= 0 || ::poll(&pfd, 1, left) <= 0 || ::read(fds[0], &c, 1) != 1)
            fail(QStringLiteral("%1 did not start (is it installed?)").arg(what));
        line.append(c);
    }
    ::close(fds[0]);
    return line.trimmed();
}

// The environment of the started programs: the bench's display and session
// bus, a runtime folder of their own, the X platform.
class ChildEnvironment
{
public:
    ChildEnvironment(const QByteArray &display, const QByteArray &bus, const QString &runtimeDir)
    {
        for (char **e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0
                && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
                m_entries.push_back(entry);
        }
        m_entries.push_back("DISPLAY=" + display.toStdString());
        m_entries.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.toStdString());
        m_entries.push_back("XDG_RUNTIME_DIR=" + runtimeDir.toStdString());
        m_entries.push_back("QT_QPA_PLATFORM=xcb");
        for (std::string &entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }

    char **get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char *> m_pointers;
};

class ExposeWatcher
{
public:
    explicit ExposeWatcher(const QByteArray &display)
    {
        int screenNumber = 0;
        m_conn = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(m_conn))
            fail(QStringLiteral("cannot connect to the X display %1").arg(QString::fromLatin1(display)));
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t *error = xcb_request_check(
                m_conn, xcb_change_window_attributes_checked(m_conn, m_root, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            fail(QStringLiteral("cannot watch the root window"));
        }
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            fail(QStringLiteral("no _NET_WM_PID atom"));
        m_pidAtom = atom->atom;
        std::free(atom);
    }

    ~ExposeWatcher() { xcb_disconnect(m_conn); }

    // Starts the program and returns the milliseconds until its first window is
    // exposed; the program is killed then. A start whose window was mapped
    // before the bench could watch it is repeated.
    double timeStart(const QString &program, ChildEnvironment &env, const QString &log)
    {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (const std::optional<double> ms = tryStart(program, env, log))
                return *ms;
            ++m_repeated;
        }
        fail(QStringLiteral("%1's window was mapped before the bench could watch it, %2 times")
                 .arg(program, QString::number(kAttempts)));
    }

    // The title of the last started program's first window.
    QString title() const { return m_title; }
    // How many starts were repeated.
    int repeated() const { return m_repeated; }

private:
    std::optional<double> tryStart(const QString &program, ChildEnvironment &env, const QString &log)
    {
        m_missed = false;
        while (xcb_generic_event_t *stale = xcb_poll_for_event(m_conn))
            std::free(stale);
        std::set<xcb_window_t> watched;

        const QByteArray path = QFile::encodeName(program);
        const QByteArray logPath = QFile::encodeName(log);
        char *argv[] = {const_cast<char *>(path.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&g_started, path.constData(), &actions, nullptr, argv, env.get());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            fail(QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(spawned))));

        for (;;) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_conn);
            if (!event) {
                if (xcb_connection_has_error(m_conn))
                    fail(QStringLiteral("the X connection broke"));
                if (::waitpid(g_started, nullptr, WNOHANG) == g_started) {
                    g_started = 0;
                    fail(QStringLiteral("%1 ended before it showed a window:\n%2").arg(program, readLog(log)));
                }
                const int left = kExposeLimitMs - int(msSince(start));
                if (left <= 0)
                    fail(QStringLiteral("%1 showed no window within %2 s").arg(program, QString::number(kExposeLimitMs / 1000)));
                pollfd pfd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
                ::poll(&pfd, 1, std::min(left, 50));
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (created->parent == m_root && watch(created->window))
                    watched.insert(created->window);
                if (m_missed) {
                    std::free(event);
                    stopStarted();
                    return std::nullopt;
                }
            } else if (type == XCB_EXPOSE) {
                const auto *exposed = reinterpret_cast<xcb_expose_event_t *>(event);
                if (watched.count(exposed->window)) {
                    const double ms = msSince(start);
                    if (pidOf(exposed->window) == g_started) {
                        m_title = titleOf(exposed->window);
                        std::free(event);
                        stopStarted();
                        return ms;
                    }
                }
            }
            std::free(event);
        }
    }

    // Asks for the window's Expose events; false when it is gone already.
    bool watch(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(m_conn, window, XCB_CW_EVENT_MASK, &mask);
        // Its creator maps it only after setting it up, but on a busy machine
        // it can be quicker than this request: its Expose then went unseen.
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr);
        if (!attributes)
            return false;
        const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
        if (mapped && pidOf(window) == g_started)
            m_missed = true;
        return !mapped;
    }

    pid_t pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    QString titleOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        QString title;
        if (reply)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

    static QString readLog(const QString &log)
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    QString m_title;
    bool m_missed = false;
    int m_repeated = 0;
};

// A copy of the program folder: its files, and its folders empty.
QString copyProgramFolder(const QString &from, const QString &into)
{
    const QDir dist(from);
    if (!dist.exists(QStringLiteral(GLUCALOG_PROGRAM)))
        fail(QStringLiteral("no program in %1").arg(from));
    for (const QFileInfo &entry : dist.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(into).filePath(entry.fileName());
        if (entry.isDir() ? !QDir().mkpath(target) : !QFile::copy(entry.filePath(), target))
            fail(QStringLiteral("cannot copy %1").arg(entry.filePath()));
    }
    return QDir(into).filePath(QStringLiteral(GLUCALOG_PROGRAM));
}

// Removes what a killed program left in its runtime folder (its lock), so each
// start finds the same state.
void clearFolder(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2])
                              : QStringLiteral("unknown");
}

int run(int rounds, const QString &folder)
{
    QTemporaryDir programDir;
    // Made 0700, as the runtime folder must be, and in memory as a desktop
    // session's is: on a disk, the flush of the program's lock file alone takes
    // from under a millisecond to tens of them.
    QTemporaryDir runtimeDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/startup-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/startup-XXXXXX"));
    if (!programDir.isValid() || !runtimeDir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // The started programs and Xvfb end before their folders go, however run ends.
    struct StopAtEnd
    {
        ~StopAtEnd() { stopProcesses(); }
    } stopAtEnd;
    const QString program = copyProgramFolder(folder, programDir.path());
    const QString log = programDir.filePath(QStringLiteral("stderr.log"));

    QByteArray display = qgetenv("DISPLAY");
    const bool ownServer = display.isEmpty();
    if (ownServer)
        display = ':' + startServer(g_xvfb, {"Xvfb", "-displayfd", "%fd%", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                    QStringLiteral("Xvfb"));
    // A desktop session has a session bus. Without one, the first look at the
    // accessibility bus starts dbus-launch in the middle of the program's start,
    // which no user sees.
    QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool ownBus = bus.isEmpty();
    if (ownBus)
        bus = startServer(g_bus, {"dbus-daemon", "--session", "--nofork", "--print-address=%fd%"},
                          QStringLiteral("dbus-daemon"));
    ChildEnvironment env(display, bus, runtimeDir.path());
    ExposeWatcher watcher(display);

    const auto timeStart = [&](const QString &path) {
        const double ms = watcher.timeStart(path, env, log);
        clearFolder(runtimeDir.path());
        return ms;
    };

    std::printf("start-up until the first window is exposed, on %s%s with %s; load average %s\n",
                display.constData(), ownServer ? " (an Xvfb of the bench's own)" : " ($DISPLAY)",
                ownBus ? "a session bus of the bench's own" : "the session bus of $DBUS_SESSION_BUS_ADDRESS",
                qPrintable(loadAverage()));
    const QString textWindow = QStringLiteral(GLUCALOG_TEXT_WINDOW);
    const QString bareWindow = QStringLiteral(GLUCALOG_MINIMAL_WINDOW);
    std::printf("%d rounds of the program (a copy of %s), a Qt window with one line of bold text and a bare "
                "Qt window, in turn, after one untimed start of each\n",
                rounds, qPrintable(folder));
    timeStart(program);
    std::printf("the program's first window: \"%s\"\n", qPrintable(watcher.title()));
    timeStart(textWindow);
    timeStart(bareWindow);

    std::vector<double> programMs;
    std::vector<double> textMs;
    std::vector<double> bareMs;
    for (int i = 1; i <= rounds; ++i) {
        programMs.push_back(timeStart(program));
        textMs.push_back(timeStart(textWindow));
        bareMs.push_back(timeStart(bareWindow));
        std::printf("  round %d: program %7.1f ms, text window %7.1f ms, bare window %7.1f ms\n", i,
                    programMs.back(), textMs.back(), bareMs.back());
        std::fflush(stdout);
    }

    const double ratio = median(programMs) / median(textMs);
    std::printf("medians of %d rounds: program %.1f ms, text window %.1f ms, bare window %.1f ms\n", rounds,
                median(programMs), median(textMs), median(bareMs));
    std::printf("program / text window %.2f (goal <= %.1f): %s; text window / bare window %.2f; "
                "program / bare window %.2f\n",
                ratio, kRatioGoal, ratio <= kRatioGoal ? "goal met" : "goal missed",
                median(textMs) / median(bareMs), median(programMs) / median(bareMs));
    if (watcher.repeated() > 0)
        std::printf("%d starts were repeated: their window was mapped before the bench could watch it\n",
                    watcher.repeated());
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(GLUCALOG_DIST_DIR);

    try {
        return run(rounds, folder);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "startup bench: %s\n", qPrintable(failure.message));
        return 1;
    }
}
