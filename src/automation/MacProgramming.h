#pragma once
// MAC programming: the switch on Esc in machine control (which settles the sends no switch
// confirmed, loads the MAC list and checks it), the step per receive event that breaks in,
// writes one address per switch and records it, and the watchdog Timer2. Called by start-up, the
// window-level key press, the receive dispatch, Form1::Timer2_Timer and, when the window is
// to close, Form1::Form_QueryUnload.
//
// An address is spent before it is sent: right before the MAC command goes on the wire the
// row is recorded as sent in the folder's ledger (and in the factory's registry), and a spent
// address is never sent again. Only what the switch prints after its echo of the command
// confirms it; the counter file is written first, then the report, the ledger, the registry
// and the switch's log.

namespace bt
{
class Session;

// At start-up: the row counter "/macna.txt" is read into macna (a file that exists but
// cannot be used leaves macnaProblem set, and MAC programming refuses to start).
void loadMacCounter(Session &f);
// Runs when Esc is pressed in machine control; may set keyAscii to 0 (switching on).
void macSwitch(Session &f, int &keyAscii);
// Returns true when the step ended the receive event.
bool macStep(Session &f);
void timer2Tick(Session &f);
// Asked when the program is to close: true when it may. A row held that could not be
// written to the counter file is tried once more, and otherwise the operator decides.
bool macMayClose(Session &f);
} // namespace bt
