#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

namespace glucalog::metersim {

// Frames that --bad-check and --cut can name besides readings 1, 2, ...
enum NamedFrame : int {
    kHelloFrame = -4,
    kHeaderFrame = -3,
    kUpdateDoneFrame = -2,
    kEndFrame = -1,
};

// What the meter does when the host stays silent after its end frame.
enum class AfterEnd {
    Silent,  // stops (after its resends of the end frame)
    Resend,  // sends the end frame again, after every silence time, without end
    Restart, // starts over with hello frames, for the next download (after those resends)
};

struct SimOptions
{
    QString readingsFile;           // empty: generate
    int generate = 10;
    QByteArray identifyCode;        // empty: unset (0xAA fill)
    QByteArray meterIdField;        // digits only; empty: unset
    bool mmol = false;
    std::optional<int> announce;    // else the real count
    std::set<int> badCheck;         // NamedFrame values and reading numbers
    std::set<int> cut;              // the same, sent only half on their first sending
    int splitBytes = 0;             // 0: whole frames
    int splitPauseMs = 5;
    bool garbage = false;
    std::map<int, double> pauseAfter; // reading number (0: the header) -> seconds
    std::optional<int> hangupAfter;   // reading number (0: the header)
    bool pace = false;
    QString logFile;
    QString timingFile;
    AfterEnd afterEnd = AfterEnd::Silent;
    int silenceMs = 1000;           // the meter's timeout
    bool resend = true;             // unanswered frames go out again after silenceMs
    bool verbose = false;
    bool help = false;
};

// Throws std::invalid_argument with a message for the user.
SimOptions parseOptions(const QStringList &args);

const char *usageText();

} // namespace glucalog::metersim
