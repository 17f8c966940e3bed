#pragma once
// The texts of the switch's console that the machine-control jobs react to, found anywhere
// in the terminal view, exactly and case-sensitively; and the control characters they send.

#include <QString>

namespace bt::device
{

inline const QString kBiosBooting = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...");
inline const QString kBootPrompt = QStringLiteral("Boot]: ");
inline const QString kBiosDone = QStringLiteral("BIOS upgrade successfully done!");
inline const QString kPowerCycle = QStringLiteral("Please TURN OFF the power and RESTART again.");
inline const QString kSystemOk = QStringLiteral("System upgrade OK,Please reboot device now");
inline const QString kCtrlERestart = QStringLiteral("Ctrl+E to RESTART again.");
inline const QString kLogin = QStringLiteral("Username: ");
inline const QString kConfigOk = QStringLiteral("[OK]");
inline const QString kMacOk = QStringLiteral("OK");
inline const QString kVersionTwo = QStringLiteral(".2.");

inline const QString kCtrlB = QStringLiteral("\x02");
inline const QString kCtrlE = QStringLiteral("\x05");

} // namespace bt::device
