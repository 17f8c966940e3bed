#pragma once
// The BIOS and OS upgrade driven by the switch's prompts in machine control, and its
// watchdog Timer3. Called by the receive dispatch and Form1::Timer3_Timer.

#include <QString>

namespace bt
{
class Form1;

void upgradeStep(Form1 &f);
void timer3Tick(Form1 &f);
} // namespace bt
