#pragma once
// The serial port of this system: Qt SerialPort on Linux, the system's own API on Windows
// (under Wine, Qt SerialPort on a COM port never receives). Both have the same interface and
// the same two extras the window uses (setPortsFile, devicePath).

#ifdef _WIN32
#include "platform/win/WinSerialPort.h"
#else
#include "platform/qt/QtSerialPort.h"
#endif

namespace bt
{
#ifdef _WIN32
using NativeSerialPort = WinSerialPort;
#else
using NativeSerialPort = QtSerialPort;
#endif
} // namespace bt
