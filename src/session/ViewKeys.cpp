// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "session/ViewKeys.h"

namespace bt
{
void viewKeyDown(Form1 &, int &, int) {}
void viewKeyPress(Form1 &, int &) {}
} // namespace bt
