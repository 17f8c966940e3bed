#pragma once
// MAC runs on the rig: a list of rows, its addresses and serial numbers, Esc in machine
// control, and a switch that boots, takes its MAC command and shows the address it stored.

#include "Rig.h"

#include <QByteArray>
#include <QString>

namespace bt::fake
{

extern const QString kBanner; // the switch's BIOS banner
extern const QString kPrompt; // its boot loader prompt

// A list of n rows: serial number, MAC address in upper case with hyphens, a third column.
QByteArray macList(int n);
// Row r's address as the switch takes it (lower case, hyphens) and its serial number.
QString address(int row);
QString serial(int row);
QString colon(QString a);

// Start-up, the port open, machine control and Esc: MAC programming on.
void startRun(Rig &rig);
// The address of the last MAC command written, or "" when none was written since `from`.
QString lastCommand(const Rig &rig, size_t from);
// That command as the switch's boot loader echoes it ("m <address>" and its line end).
QString lastCommandLine(const Rig &rig, size_t from);
// One switch on the line: it boots, sits at its boot loader, takes the MAC command, echoes
// it and prints the address it stored. Returns the address it was given ("" for none); `given`
// is set before the confirmation, so a crash while it is recorded still counts.
QString programSwitch(Rig &rig, QString *given = nullptr);

} // namespace bt::fake
