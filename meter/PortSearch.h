#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace glucalog {

// One serial device as the system lists it.
struct SerialPortEntry
{
    QString portName;    // what the port is opened by, e.g. "ttyUSB0"
    QString description; // the driver's or the device's own name
    bool hasUsbIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// The meter cable is a CP210x USB-to-UART bridge: known by its USB identity, or
// by the driver's device names on systems that name them.
bool isMeterCable(const SerialPortEntry &entry);

// The serial devices of this machine, in the system's order.
QList<SerialPortEntry> listSerialPorts();

// The port of the cable: of several candidates the last one that passes the
// probe wins. The port that is already open under our name counts as passed
// (we hold it, so a probe by opening it again would fail). Empty when there is none.
QString findCablePort(const QList<SerialPortEntry> &entries, const QString &openPortName,
                      const std::function<bool(const QString &portName)> &probe);

// Opens the port for reading and writing, and closes it again.
bool probeSerialPort(const QString &portName);

} // namespace glucalog
