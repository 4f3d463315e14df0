/*
 * Finds the serial port the meter's cable is on. The list from listSerialPorts goes to
 * findCablePort, which keeps the entries isMeterCable accepts and puts them to the caller's probe;
 * probeSerialPort has the signature for that role. Nothing is remembered between calls, so a cable
 * plugged in later shows up only in a fresh list.
 */
#include "meter/PortSearch.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <array>

namespace glucalog {

bool isMeterCable(const SerialPortEntry &entry)
{
    static constexpr quint16 kSiliconLabs = 0x10C4;
    static constexpr std::array<quint16, 6> kBridges = {0xEA60, 0xEA61, 0xEA63, 0xEA70, 0xEA71, 0xEA80};
    // Ids count only when the system gave both of them; an entry without them can still match by
    // name below.
    if (entry.hasUsbIds && entry.vendorId == kSiliconLabs
        && std::find(kBridges.begin(), kBridges.end(), entry.productId) != kBridges.end())
        return true;
    for (const QString &name : {entry.portName, entry.description}) {
        const QString upper = name.toUpper();
        if (upper.contains(QLatin1String("SILABSER")) || upper.contains(QLatin1String("SLABSER")))
            return true;
    }
    return false;
}

QList<SerialPortEntry> listSerialPorts()
{
    QList<SerialPortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry;
        entry.portName = info.portName();
        entry.description = info.description();
        entry.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        entry.vendorId = info.vendorIdentifier();
        entry.productId = info.productIdentifier();
        entries.append(entry);
    }
    return entries;
}

QString findCablePort(const QList<SerialPortEntry> &entries, const QString &openPortName,
                      const std::function<bool(const QString &portName)> &probe)
{
    // Backwards: with ttyUSB0 and ttyUSB1 both matching, ttyUSB1 is tried first and ttyUSB0 only
    // if that one fails.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (!isMeterCable(*it))
            continue;
        if (it->portName == openPortName || probe(it->portName))
            return it->portName;
    }
    return QString();
}

bool probeSerialPort(const QString &portName)
{
    QSerialPort port(portName);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}

} // namespace glucalog
