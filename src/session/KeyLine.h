#pragma once
// The keyboard model both key handler sets share (the window-level handlers on the picture
// screen and the terminal view's own handlers): the line buffer keybuf with its cursor ib,
// the Enter action (recall send or line send with the history store), history cursor
// moves, Tab completion (the scan and the send), the control keys sent at once, the pacing
// keys and the local "cls" test. Called by WindowKeys and ViewKeys; copy-and-send and the
// right-button paste use the line buffer helpers.
//
// Limits. keybuf holds slots 0..10240: ordinary characters fill slots 0..10239 and the
// slot 10240 is kept for the carriage return of Enter, so a full line still ends with its
// line end; characters typed into a full line are dropped. ib always stays within
// 0..10241. The history keeps the newest 1000 lines: storing into a full history drops
// the oldest line. histpos stays within 1..1001 once moved; slot 1001 (one past the
// table) and any slot beyond histcount read as an empty line.

#include <QString>

#include <optional>

namespace bt
{
class Form1;

namespace keyline
{

// The largest ib at which an ordinary character is still stored.
inline constexpr long long kLastTypedSlot = 10239;

// The byte a control key writes at once (Ctrl+B, X, D, E; Esc with any shift state), or 0.
int controlByte(int keyCode, int shift);
bool isCtrl(int shift, int keyCode, char letter);

// Stores one character at keybuf(ib) and advances ib; false (nothing stored) when the
// line is full. Enter always finds its slot.
bool storeChar(Form1 &f, QChar c);
// Backspace: empties keybuf(ib), ib - 1 (not below 0).
void backspace(Form1 &f);
// keybuf(0) .. keybuf(n - 1) joined.
QString joined(const Form1 &f, long long n);
// Empties keybuf(0) .. keybuf(last), within the table.
void emptySlots(Form1 &f, long long last);

// "S" doubles hold, "K" halves it.
void pacingKey(Form1 &f, int keyAscii);

// Up (-1) or Down (+1): histrecall on and the cursor moved. Returns the line to show, or
// nothing when the cursor fell below 1 and has been put at 1.
std::optional<QString> historyMove(Form1 &f, int step);

// Writes each character of text with delay(hold) after it (a closed port ignores the
// writes; the pauses still pass).
void sendPaced(Form1 &f, const QString &text);

// The Enter action; the carriage return is already in the line.
void enterAction(Form1 &f);

// Tab scan of the source text; returns true when a command is to be sent (sib composed).
bool tabScan(Form1 &f, const QString &source);
// After a Tab send: outs off and the line cursor moved past the completed command.
void afterTabSend(Form1 &f);

// sib holds "cls" and a carriage return.
bool clsPending(const Form1 &f);
// The part of "cls" both handler sets do: the upgrade stages are forgotten.
void clsResetStages(Form1 &f);

} // namespace keyline
} // namespace bt
