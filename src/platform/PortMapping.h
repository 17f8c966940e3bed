#pragma once
// Which device COM port N (1 to 32767, a 16-bit port number) opens, in this order:
//   1. the path in the environment variable BENCHTERM_COM<N>;
//   2. the [ports] entry COM<N> of the ports file (benchterm.ini in the program folder, read
//      with QSettings as INI each time a port is opened), typically a stable
//      /dev/serial/by-id/ name; a mapped device that is missing is not replaced by another;
//   3. the first that exists of /dev/ttyUSB(N-1), /dev/ttyACM(N-1), /dev/ttyS(N-1); on
//      Windows, the system's own name COMN.
// Also the listing of the serial ports that exist, by their stable names, for the operator's
// message when a port cannot be opened.

#include <QString>
#include <QStringList>

namespace bt
{

struct PortPath {
    QString path;      // the device to open; empty when N cannot be mapped
    QStringList tried; // every path looked at, for the operator's message
    QString mappedBy;  // where an explicit mapping came from: "BENCHTERM_COM<N>", the ports
                       // file's path, or empty for the ttyUSB/ttyACM/ttyS scan
};

// portsFile may be empty (no ports file) or name a file that does not exist.
PortPath devicePathForComm(long long n, const QString &portsFile = QString());

// One line per serial port: each link in byIdFolder (normally /dev/serial/by-id) with the
// device it points to now ("/dev/serial/by-id/usb-…-port0（现为 /dev/ttyUSB0）"), then the
// devices of systemLocations that no such link points to, by their own names.
QStringList describeSerialPorts(const QStringList &systemLocations,
                                const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));

} // namespace bt
