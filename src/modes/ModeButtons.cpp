// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "modes/ModeButtons.h"

namespace bt
{
void option1Click(Form1 &, int) {}
void option2MouseUp(Form1 &) {}
} // namespace bt
