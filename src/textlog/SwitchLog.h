#pragma once
// One console log per switch. While MAC programming or the upgrade course runs, what the
// chunk display shows for the switch on the line goes to its own file under "logs/" in the
// program folder ("logs/<serial>-<yyyyMMdd-HHmmss>.txt" for a MAC run,
// "logs/upgrade-<yyyyMMdd-HHmmss>.txt" for an upgrade): GB18030 with CR LF line ends,
// appended as text arrives (on the disk within about a second) and synced when the switch is
// done, so that a kill loses at most the last second. A log that cannot be written is named once in
// Label1; the job goes on regardless.
//
// The jobs open the log at the break-in (openSwitchLog), the chunk display feeds it
// (switchLogWrite) and the jobs close it at the confirmation or the hand-back
// (closeSwitchLog). The session holds the state of the open log (switchLog).

#include <QString>

namespace bt
{
class Session;

// Closes a log left open, then opens the log of `name` (a serial number, or "upgrade") and
// writes `first`, the text that came with the break-in.
void openSwitchLog(Session &f, const QString &name, const QString &first);
bool switchLogOpen(const Session &f);
// Appends to the open log; nothing when none is open.
void switchLogWrite(Session &f, const QString &text);
// Syncs and closes the open log; nothing when none is open. Text the system refused is
// named as a write that failed.
void closeSwitchLog(Session &f);
// The system refused held text of the log at path: named once when it is the open log.
void switchLogRefused(Session &f, const QString &path, const QString &why);

} // namespace bt
