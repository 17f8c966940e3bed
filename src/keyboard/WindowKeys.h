#pragma once
// The window-level key handlers (key preview on, picture screen): control keys sent at
// once, the line buffer echoed through the page printer and sent on Enter with pacing,
// history recall, Tab completion on the page text, the pacing and time-stamp keys, "cls".
// Called by Form1::Form_KeyDown and Form_KeyPress.

#include <functional>

namespace bt
{
class Session;

// Esc in machine control switches MAC programming; the caller supplies that switch (it
// belongs to MAC programming, which the keyboard does not know).
using MacSwitch = std::function<void(int &keyAscii)>;

void formKeyDown(Session &f, int &keyCode, int shift);
void formKeyPress(Session &f, int &keyAscii, const MacSwitch &macSwitch);
} // namespace bt
