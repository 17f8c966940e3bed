#pragma once
// A click on the window: the factory-reset offer, the direct sending of a loaded BIOS or
// OS script, and the start of the paced sender; the paced sender tick (Timer1) and the
// final line end of a factory reset (Timer5).

namespace bt
{
class Form1;

void formClick(Form1 &f);
void timer1Tick(Form1 &f);
void timer5Tick(Form1 &f);
} // namespace bt
