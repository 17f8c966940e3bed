#pragma once
// The terminal of manual control: the plain receive path (gather, read, and show the chunk
// character by character with the flood, time-stamp, boot-menu, control-character and echo
// rules) and the chunk display the two machine-control jobs show what they read with
// (the view, the page printer, the page text and the switch's log). Called by the receive
// dispatch (automation/ReceiveDispatch.h), the upgrade sequencer and MAC programming.

#include <QString>

namespace bt
{
class Session;

void plainReceive(Session &f);
void chunkDisplay(Session &f, const QString &s);
} // namespace bt
