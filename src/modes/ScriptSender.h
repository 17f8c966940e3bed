#pragma once
// A click on the window: the factory-reset offer, the direct sending of a loaded BIOS or
// OS script, and the start of the paced sender; the paced sender tick (Timer1) and the
// final line end of a factory reset (Timer5).

namespace bt
{
class Session;

void formClick(Session &f);
void timer1Tick(Session &f);
void timer5Tick(Session &f);
} // namespace bt
