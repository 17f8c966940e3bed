#pragma once
// Which device COM port N (1 to 32767, a 16-bit port number) opens: the path in BENCHTERM_COM<N>
// when set, otherwise the first that exists of /dev/ttyUSB(N-1), /dev/ttyACM(N-1), /dev/ttyS(N-1).

#include <QString>
#include <QStringList>

namespace bt
{

struct PortPath {
    QString path;      // the device to open; empty when N cannot be mapped
    QStringList tried; // every path looked at, for the operator's message
};

PortPath devicePathForComm(long long n);

} // namespace bt
