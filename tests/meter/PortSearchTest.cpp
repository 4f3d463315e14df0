// Recognising the meter cable among the serial devices, and choosing its port.

#include "meter/PortSearch.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace glucalog;

namespace {

// Marks the ids as reported, because isMeterCable disregards vendor and product otherwise. The
// description stays unset, so recognition rests on the ids.
SerialPortEntry usbPort(const char *name, quint16 vendor, quint16 product)
{
    SerialPortEntry e;
    e.portName = QString::fromLatin1(name);
    e.hasUsbIds = true;
    e.vendorId = vendor;
    e.productId = product;
    return e;
}

// Leaves the USB fields at their defaults, so a port built here can be recognised by its text
// alone.
SerialPortEntry namedPort(const char *name, const char *description)
{
    SerialPortEntry e;
    e.portName = QString::fromLatin1(name);
    e.description = QString::fromLatin1(description);
    return e;
}

struct CableCase
{
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char *name;
    SerialPortEntry entry;
    bool isCable;
};

// GoogleTest finds this by argument-dependent lookup and shows the name when a case fails; without
// it the struct would be dumped as raw bytes. It has to stay in CableCase's namespace.
void PrintTo(const CableCase &c, std::ostream *os) { *os << c.name; }

class CableRecognition : public ::testing::TestWithParam<CableCase> {};

TEST_P(CableRecognition, TellsTheBridgeFromOtherDevices)
{
    EXPECT_EQ(isMeterCable(GetParam().entry), GetParam().isCable);
}

// Product ids are matched one by one, not as a range: 0xEA62 lies between two accepted ids and is
// refused. They count only together with vendor 0x10C4. The driver name is accepted in the
// description or in the port name, in upper, lower or mixed case.
INSTANTIATE_TEST_SUITE_P(
    PortSearch, CableRecognition,
    ::testing::Values(
        CableCase{"BridgeEA60", usbPort("ttyUSB0", 0x10C4, 0xEA60), true},
        CableCase{"BridgeEA61", usbPort("ttyUSB0", 0x10C4, 0xEA61), true},
        CableCase{"BridgeEA63", usbPort("ttyUSB0", 0x10C4, 0xEA63), true},
        CableCase{"BridgeEA70", usbPort("ttyUSB0", 0x10C4, 0xEA70), true},
        CableCase{"BridgeEA71", usbPort("ttyUSB0", 0x10C4, 0xEA71), true},
        CableCase{"BridgeEA80", usbPort("ttyUSB0", 0x10C4, 0xEA80), true},
        CableCase{"SameVendorOtherProduct", usbPort("ttyUSB0", 0x10C4, 0xEA62), false},
        CableCase{"OtherVendorSameProduct", usbPort("ttyUSB0", 0x0403, 0xEA60), false},
        CableCase{"OtherUsbSerial", usbPort("ttyUSB0", 0x0403, 0x6001), false},
        // Ids the system did not report are not taken at face value.
        CableCase{"IdsNotReported",
                  [] {
                      // The same ids pass as BridgeEA60, so the flag alone makes the difference.
                      SerialPortEntry e = usbPort("ttyUSB0", 0x10C4, 0xEA60);
                      e.hasUsbIds = false;
                      return e;
                  }(),
                  false},
        CableCase{"DriverNameInDescription", namedPort("COM3", "\\Device\\SILABSER0"), true},
        CableCase{"MixedCaseDriverName", namedPort("COM4", "\\Device\\Slabser0"), true},
        CableCase{"DriverNameAsPortName", namedPort("silabser1", ""), true},
        CableCase{"OnboardSerial", namedPort("ttyS0", "16550A UART"), false},
        CableCase{"NothingKnown", namedPort("ttyACM0", ""), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The probe records what it was asked and passes the ports it is told to.
struct Probe
{
    // The tests fill this struct by position: the passing ports first, then an empty asked list.
    QStringList passing;
    QStringList asked;

    // The returned function holds a pointer to this Probe, so the Probe must outlive it and must
    // not be moved meanwhile.
    std::function<bool(const QString &)> fn()
    {
        return [this](const QString &port) {
            asked << port;
            return passing.contains(port);
        };
    }
    // An empty string means that no port was probed.
    std::string askedInOrder() const { return asked.join(' ').toStdString(); }
};

// An empty result stands for "no port found".
std::string found(const QList<SerialPortEntry> &entries, const QString &openPort, Probe &probe)
{
    return findCablePort(entries, openPort, probe.fn()).toStdString();
}

TEST(CablePort, OfTwoCablesTheLaterOneWins)
{
    const QList<SerialPortEntry> entries{usbPort("ttyUSB0", 0x10C4, 0xEA60), namedPort("ttyS0", "16550A UART"),
                                         usbPort("ttyUSB1", 0x10C4, 0xEA60), namedPort("ttyS1", "16550A UART")};
    // All four ports would pass, so the probe does not influence the choice. ttyS1 is last in the
    // list but is no cable and goes unasked, and the search stops at ttyUSB1 without trying
    // ttyUSB0.
    Probe probe{{"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1"}, {}};
    EXPECT_EQ(found(entries, QString(), probe), "ttyUSB1");
    EXPECT_EQ(probe.askedInOrder(), "ttyUSB1");
}

TEST(CablePort, ALaterCableThatFailsTheProbeFallsBackToTheEarlierOne)
{
    const QList<SerialPortEntry> entries{usbPort("ttyUSB0", 0x10C4, 0xEA60), usbPort("ttyUSB1", 0x10C4, 0xEA71)};
    Probe probe{{"ttyUSB0"}, {}};
    EXPECT_EQ(found(entries, QString(), probe), "ttyUSB0");
    EXPECT_EQ(probe.askedInOrder(), "ttyUSB1 ttyUSB0");

    // A default Probe passes nothing: first both cables are refused, then there is no cable to ask
    // about.
    Probe none;
    EXPECT_EQ(found(entries, QString(), none), "");
    EXPECT_EQ(found({namedPort("ttyS0", "16550A UART")}, QString(), none), "");
}

TEST(CablePort, ThePortWeHoldOpenPassesWithoutAProbe)
{
    const QList<SerialPortEntry> entries{usbPort("ttyUSB0", 0x10C4, 0xEA60), usbPort("ttyUSB1", 0x10C4, 0xEA60)};
    // Opening our own open port again would fail: it must not be probed.
    Probe probe;
    // This probe would refuse ttyUSB1, so the port can win only by being the open one.
    EXPECT_EQ(found(entries, "ttyUSB1", probe), "ttyUSB1");
    EXPECT_EQ(probe.askedInOrder(), "");

    // Held open, but a later cable came along: that one is probed and wins.
    Probe later{{"ttyUSB1"}, {}};
    EXPECT_EQ(found(entries, "ttyUSB0", later), "ttyUSB1");
    EXPECT_EQ(later.askedInOrder(), "ttyUSB1");
}

// The installed udev rule opens exactly the cables the search takes by USB identity.
TEST(CableAccessRule, CoversTheProductIdsTheSearchKnows)
{
    QFile rules(QStringLiteral(GLUCALOG_SOURCE_DIR "/packaging/70-glucalog-cable.rules"));
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    QSet<quint16> granted;
    // Anchored at both ends and applied line by line, so a rule with an extra or altered part does
    // not match and fails the test instead of being skipped.
    const QRegularExpression rule(QString::fromLatin1(
        R"re(^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="10c4", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re"));
    for (const QString &line : QString::fromUtf8(rules.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = rule.match(line);
        ASSERT_TRUE(m.hasMatch()) << "not a cable rule: " << line.toStdString();
        // The captured digits are hexadecimal: "ea60" becomes 0xEA60.
        granted.insert(quint16(m.captured(1).toUInt(nullptr, 16)));
    }
    // Going through the whole 16-bit range checks both directions: an id missing from the rules
    // and one granted without need. The counter is an int because a quint16 would wrap from 0xFFFF
    // to 0 and the loop would not end.
    for (int product = 0; product <= 0xFFFF; ++product) {
        const bool searched = isMeterCable(usbPort("ttyUSB0", 0x10C4, quint16(product)));
        EXPECT_EQ(granted.contains(quint16(product)), searched) << std::hex << "product " << product;
    }
}

} // namespace
