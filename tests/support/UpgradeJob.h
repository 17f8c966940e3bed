#pragma once
// The upgrade job the end-to-end tests run against the simulated switch: the three scripts of
// the program folder and what the switch receives when the operator imports the test
// configuration (linesOf() of the wire: Ctrl+B before each boot prompt's script, Ctrl+E for
// the restart, the last line's CR LF).

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace bt::test
{

inline const std::vector<std::pair<QString, QByteArray>> kUpgradeScripts{
    {QStringLiteral("BIOS.txt"), "setenv serverip 192.168.1.100\r\nupgrade bios\r\n\r\n"},
    {QStringLiteral("OS.txt"), "setenv osfile system.bin\r\nupgrade os\r\n\r\n"},
    {QStringLiteral("test.txt"), "admin\r\nsecret\r\nhostname BENCH-SW\r\nend\r\n\r\n"},
};

inline const QList<QByteArray> kUpgradeWireWithConfiguration{"\x02setenv serverip 192.168.1.100",
                                                             "upgrade bios",
                                                             "\x02setenv osfile system.bin",
                                                             "upgrade os",
                                                             "\x05"
                                                             "admin",
                                                             "secret",
                                                             "hostname BENCH-SW",
                                                             "end",
                                                             "\r",
                                                             ""};

} // namespace bt::test
