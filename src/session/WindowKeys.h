#pragma once
// The window-level key handlers (key preview on, picture screen): control keys sent at
// once, the line buffer echoed through the page printer and sent on Enter with pacing,
// history recall, Tab completion on the page text, the pacing and time-stamp keys, "cls".
// Called by Form1::Form_KeyDown and Form_KeyPress.

namespace bt
{
class Form1;

void formKeyDown(Form1 &f, int &keyCode, int shift);
void formKeyPress(Form1 &f, int &keyAscii);
} // namespace bt
