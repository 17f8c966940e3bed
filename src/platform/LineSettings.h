#pragma once
// The line settings string of a serial port ("9600,n,8,1": baud, parity, data bits, stop
// bits) read into its parts, for the system port adapters (platform/qt, platform/win).

#include <QString>

#include <optional>

namespace bt
{

struct LineSettings {
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8; // 5 to 8
    StopBits stopBits = StopBits::One;
};

// Empty when the string is not a valid setting.
std::optional<LineSettings> parseLineSettings(const QString &settings);

} // namespace bt
