#pragma once
// The BIOS and OS upgrade driven by the switch's prompts in machine control, and its
// watchdog Timer3. Called by the receive dispatch and Form1::Timer3_Timer.

#include <QString>

namespace bt
{
class Session;

void upgradeStep(Session &f);
void timer3Tick(Session &f);
} // namespace bt
