#pragma once
// The keyboard model both key handler sets share (the window-level handlers on the picture
// screen and the terminal view's own handlers): the line buffer keybuf with its cursor ib,
// the Enter action (recall send or line send with the history store), history cursor
// moves, Tab completion (the scan and the send), the control keys sent at once, the pacing
// keys and the local "cls" test. Called by WindowKeys and ViewKeys; copy-and-send and the
// right-button paste use the line buffer helpers.
//
// Limits. keybuf and its slot rules are the key line's state (state/SessionState.h); ib
// always stays within 0..10241. The history keeps the newest 1000 lines: storing into a full
// history drops the oldest line. histpos stays within 1..1001 once moved; slot 1001 (one past the
// table) and any slot beyond histcount read as an empty line.

#include "state/SessionState.h"

#include <QString>

#include <optional>

namespace bt
{
class Session;

namespace keyline
{

// The byte a control key writes at once (Ctrl+B, X, D, E; Esc with any shift state), or 0.
int controlByte(int keyCode, int shift);
// Writes the byte of a control key to the port; false (nothing written) for any other key.
bool sendControlKey(Session &f, int keyCode, int shift);
// The history step of an unshifted Up (-1) or Down (+1); 0 for any other key.
int historyStep(int keyCode, int shift);
bool isCtrl(int shift, int keyCode, char letter);

// Backspace: empties keybuf(ib), ib - 1 (not below 0).
void backspace(Session &f);

// "S" doubles hold, "K" halves it.
void pacingKey(Session &f, int keyAscii);

// Up (-1) or Down (+1): histrecall on and the cursor moved. Returns the line to show, or
// nothing when the cursor fell below 1 and has been put at 1.
std::optional<QString> historyMove(Session &f, int step);

// Writes each character of text with delay(hold) after it (a closed port ignores the
// writes; the pauses still pass).
void sendPaced(Session &f, const QString &text);

// The Enter action; the carriage return is already in the line.
void enterAction(Session &f);

// Tab scan of the source text; returns true when a command is to be sent (sib composed).
bool tabScan(Session &f, const QString &source);
// After a Tab send: outs off and the line cursor moved past the completed command.
void afterTabSend(Session &f);

// sib holds "cls" and a carriage return.
bool clsPending(const Session &f);
// The part of "cls" both handler sets do: the upgrade stages are forgotten.
void clsResetStages(Session &f);

} // namespace keyline
} // namespace bt
