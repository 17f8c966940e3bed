// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "modes/ScriptSender.h"

namespace bt
{
void formClick(Form1 &) {}
void timer1Tick(Form1 &) {}
void timer5Tick(Form1 &) {}
} // namespace bt
