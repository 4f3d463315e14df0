/*
 * Turns the command line into a SimOptions and holds the help text. parseOptions walks the
 * arguments once from left to right, and small helpers convert and range-check the numbers and
 * frame names. A refused argument leaves through fail() as an exception, so the caller gets either
 * the finished options or a message, not a half-filled set. Rules between options are checked
 * after the walk, which makes their order on the command line irrelevant. File names are only
 * stored here; nothing is opened.
 */
#include "tools/metersim/SimOptions.h"

#include <stdexcept>

namespace glucalog::metersim {

namespace {

// Being noreturn, it lets callers use it as the last branch of a check and carry on below with a
// value known to have passed.
[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// Both bounds are inclusive: with 10 to 60000, "10" passes and "9" is refused.
int toInt(const QString &option, const QString &text, int min, int max)
{
    bool ok = false;
    // On text that is no number, or one too big for an int, toInt returns 0. Several options
    // accept 0, so ok has to be looked at as well as the range.
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        fail(QStringLiteral("%1 wants a whole number from %2 to %3, not \"%4\".")
                 .arg(option, QString::number(min), QString::number(max), text));
    return value;
}

// Fractions are welcome, so "0.5" is half a second; 0 and 3600 themselves pass.
double toSeconds(const QString &option, const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || value > 3600)
        fail(QStringLiteral("%1 wants seconds from 0 to 3600, not \"%2\".").arg(option, text));
    return value;
}

// Names become the negative NamedFrame values and readings stay positive, so both fit in one set
// without clashing: "header" gives -3 and "3" gives 3. The number 0 is refused here, as the header
// goes by its name in these lists.
int frameName(const QString &option, const QString &text)
{
    // Trimming allows blanks around the commas of a list, as in "hello, 3".
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("hello"))
        return kHelloFrame;
    if (name == QLatin1String("header"))
        return kHeaderFrame;
    if (name == QLatin1String("update"))
        return kUpdateDoneFrame;
    if (name == QLatin1String("end"))
        return kEndFrame;
    return toInt(option, name, 1, 65535);
}

} // namespace

// args must not include the program's own name: the walk starts at index 0 and would refuse it as
// an unknown option. When a single-valued option is repeated, the last one wins, while --bad-check
// and --cut add to what they already hold.
SimOptions parseOptions(const QStringList &args)
{
    SimOptions o;
    // The options alone can't tell whether --generate was given, since its default of 10 is also a
    // valid value; these flags remember it for the check at the end.
    bool haveReadings = false;
    bool haveGenerate = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Steps i on to the value, so a branch must call it just once. It takes the next argument
        // whatever it looks like: "--log --verbose" logs to a file named "--verbose". arg still
        // refers to the option afterwards, which keeps the messages right.
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(QStringLiteral("%1 wants a value.").arg(arg));
            return args.at(++i);
        };

        if (arg == QLatin1String("--readings")) {
            o.readingsFile = value();
            haveReadings = true;
        } else if (arg == QLatin1String("--generate")) {
            o.generate = toInt(arg, value(), 0, 65535);
            haveGenerate = true;
        } else if (arg == QLatin1String("--code")) {
            o.identifyCode = value().toLatin1();
            // An empty code is refused because an empty identifyCode stands for unset.
            if (o.identifyCode.isEmpty() || o.identifyCode.size() > 3)
                fail(QStringLiteral("--code wants 1 to 3 characters."));
        } else if (arg == QLatin1String("--id")) {
            // Dashes are allowed, as the program shows identifiers.
            const QString digits = value().remove(u'-');
            o.meterIdField = digits.toLatin1();
            // The length counts after the dashes are gone, so four groups of four digits joined by
            // three dashes still pass as 16. A value of nothing but dashes is refused as empty.
            if (digits.isEmpty() || digits.size() > 16)
                fail(QStringLiteral("--id wants 1 to 16 digits."));
        } else if (arg == QLatin1String("--unit")) {
            const QString unit = value().toLower();
            if (unit == QLatin1String("mmol"))
                o.mmol = true;
            else if (unit == QLatin1String("mgdl") || unit == QLatin1String("mg"))
                o.mmol = false;
            else
                fail(QStringLiteral("--unit wants mmol or mgdl."));
        } else if (arg == QLatin1String("--announce")) {
            o.announce = toInt(arg, value(), 0, 65535);
        } else if (arg == QLatin1String("--bad-check") || arg == QLatin1String("--cut")) {
            std::set<int> &frames = arg == QLatin1String("--cut") ? o.cut : o.badCheck;
            // Empty items are skipped: "1,,3" names readings 1 and 3.
            for (const QString &item : value().split(u',', Qt::SkipEmptyParts))
                frames.insert(frameName(arg, item));
        } else if (arg == QLatin1String("--split")) {
            const QStringList parts = value().split(u':');
            if (parts.size() > 2)
                fail(QStringLiteral("--split wants N or N:MS."));
            // split() returns at least one part, so at(0) exists even for an empty value, which
            // toInt then refuses. "8:20" means 8 bytes and 20 ms; a plain "8" leaves the pause as
            // it was.
            o.splitBytes = toInt(arg, parts.at(0), 1, 64);
            if (parts.size() == 2)
                o.splitPauseMs = toInt(arg, parts.at(1), 0, 10000);
        } else if (arg == QLatin1String("--garbage")) {
            o.garbage = true;
        } else if (arg == QLatin1String("--pause-after")) {
            const QStringList parts = value().split(u':');
            if (parts.size() != 2)
                fail(QStringLiteral("--pause-after wants K:S (reading number, seconds)."));
            // "0:2.5" keeps quiet for 2.5 seconds after the header exchange. Other readings can
            // have pauses of their own by repeating the option; the same reading given again
            // replaces its pause.
            o.pauseAfter[toInt(arg, parts.at(0), 0, 65535)] = toSeconds(arg, parts.at(1));
        } else if (arg == QLatin1String("--hangup-after")) {
            // Stored as an optional, since 0 names the header and can't also mean that no hang-up
            // was asked for.
            o.hangupAfter = toInt(arg, value(), 0, 65535);
        } else if (arg == QLatin1String("--pace")) {
            o.pace = true;
        } else if (arg == QLatin1String("--log")) {
            o.logFile = value();
        } else if (arg == QLatin1String("--timing")) {
            o.timingFile = value();
        } else if (arg == QLatin1String("--after-end")) {
            const QString mode = value().toLower();
            if (mode == QLatin1String("silent"))
                o.afterEnd = AfterEnd::Silent;
            else if (mode == QLatin1String("resend"))
                o.afterEnd = AfterEnd::Resend;
            else if (mode == QLatin1String("restart"))
                o.afterEnd = AfterEnd::Restart;
            else
                fail(QStringLiteral("--after-end wants silent, resend or restart."));
        } else if (arg == QLatin1String("--silence")) {
            o.silenceMs = toInt(arg, value(), 10, 60000);
        } else if (arg == QLatin1String("--no-resend")) {
            o.resend = false;
        } else if (arg == QLatin1String("--verbose") || arg == QLatin1String("-v")) {
            o.verbose = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Only sets the flag. Parsing goes on, so a bad argument after --help still throws.
            o.help = true;
        } else {
            // Names are compared whole and in exact case, so "--log=FILE" ends up here too.
            fail(QStringLiteral("unknown option \"%1\".").arg(arg));
        }
    }
    if (haveReadings && haveGenerate)
        fail(QStringLiteral("--readings and --generate exclude each other."));
    // Sending the end frame without end needs the very resends that --no-resend turns off. The
    // silent and restart modes go with it.
    if (!o.resend && o.afterEnd == AfterEnd::Resend)
        fail(QStringLiteral("--no-resend and --after-end resend exclude each other."));
    return o;
}

// Returns a string literal, so the caller must not free it. The defaults it quotes (10 readings, 5
// ms, 1000 ms and so on) are typed in by hand and must be changed together with those in
// SimOptions.
const char *usageText()
{
    // The 0.26 ms under --pace is one byte's time at 8N1: a start bit, 8 data bits and a stop bit
    // make 10 bits, and 10 / 38400 s is about 0.26 ms.
    return "Usage: metersim [options]\n"
           "Plays a blood-glucose meter on a pseudo-terminal. The first line of output is\n"
           "the terminal's path (such as /dev/pts/7): open it at 38400 8N1.\n"
           "\n"
           "The meter sends hello frames every 500 ms until the start reply, then its\n"
           "header, one frame per reading (each waiting for the acknowledge) and the end\n"
           "frame. It sends a frame again on a repeat reply or when no answer came\n"
           "within the silence time, its end frame (which gets no answer) three times\n"
           "more; it answers a command frame in place of the header's acknowledge with\n"
           "an update-done frame and takes the identifier or clock in.\n"
           "\n"
           "What the meter holds:\n"
           "  --readings FILE     readings from a reading file of the program\n"
           "  --generate N        N generated readings (default 10)\n"
           "  --code ABC          identify code (unset, 0xAA bytes, when not given)\n"
           "  --id DIGITS         meter identifier, up to 16 digits, dashes allowed (unset\n"
           "                      when not given)\n"
           "  --unit mmol|mgdl    the meter's unit mark (default mgdl)\n"
           "  --announce N        reading count in the header (default the real count)\n"
           "\n"
           "Faults (reading numbers count from 1; 0 means the header):\n"
           "  --bad-check LIST    wrong check on the first sending of the listed frames:\n"
           "                      reading numbers and the names hello, header, update, end\n"
           "                      (hello: until the host answers one)\n"
           "  --cut LIST          only the first half of the first sending of the listed\n"
           "                      frames (named as for --bad-check) goes out\n"
           "  --split N[:MS]      frames go out in pieces of N bytes, MS apart (default 5)\n"
           "  --garbage           a few stray bytes before every frame\n"
           "  --pause-after K:S   after reading K is acknowledged, keep quiet S seconds\n"
           "  --hangup-after K    after reading K is acknowledged, close the terminal\n"
           "  --pace              bytes go out at the pace of 38400 baud (each one is\n"
           "                      handed over 0.26 ms after the one before, when its stop\n"
           "                      bit would be through), and the host's bytes count as\n"
           "                      arriving at that pace\n"
           "\n"
           "Running:\n"
           "  --silence MS        the meter's timeout: wait this long for an answer\n"
           "                      before sending again, and after the last end frame\n"
           "                      before --after-end (default 1000)\n"
           "  --no-resend         send nothing again unasked: an unanswered frame is\n"
           "                      waited on until stopped, and the end frame goes out\n"
           "                      once (hello frames keep their beat)\n"
           "  --after-end MODE    what the meter does when the host stays silent after\n"
           "                      its end frame and its resends: silent (stop; the\n"
           "                      default), resend (send the end frame again after\n"
           "                      every silence time, without end) or restart (start\n"
           "                      over with hello frames for the next download);\n"
           "                      resend and restart run until stopped\n"
           "  --log FILE          write every frame the host sent: seconds since start and\n"
           "                      the bytes in hex, one frame a line (\"junk\" for stray bytes)\n"
           "  --timing FILE       write the line timing of each download: \"reply US\" for\n"
           "                      every frame the host answered after the start reply\n"
           "                      (microseconds from the frame's last byte to the host's\n"
           "                      first byte), and at the end frame \"download S M H\":\n"
           "                      seconds from the start reply's arrival to the last byte\n"
           "                      of the end frame, and the bytes the meter (M) and the\n"
           "                      host (H, the start reply's included) sent meanwhile\n"
           "  --verbose           tell on stderr what goes on\n";
}

} // namespace glucalog::metersim
