// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "session/WindowKeys.h"

namespace bt
{
void formKeyDown(Form1 &, int &, int) {}
void formKeyPress(Form1 &, int &) {}
} // namespace bt
