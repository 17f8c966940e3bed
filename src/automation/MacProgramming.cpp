// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "automation/MacProgramming.h"

namespace bt
{
void macSwitch(Form1 &, int &) {}
bool macStep(Form1 &)
{
    return false;
}
void timer2Tick(Form1 &) {}
} // namespace bt
