#pragma once
// MAC programming: the switch on Esc in machine control (which loads the MAC list), the
// step per receive event that breaks in, writes one address per switch and records it,
// and the watchdog Timer2. Called by the window-level key press, the receive dispatch and
// Form1::Timer2_Timer.

namespace bt
{
class Session;

// Runs when Esc is pressed in machine control; may set keyAscii to 0 (switching on).
void macSwitch(Session &f, int &keyAscii);
// Returns true when the step ended the receive event.
bool macStep(Session &f);
void timer2Tick(Session &f);
} // namespace bt
