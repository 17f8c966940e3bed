// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "textlog/CopyAndSend.h"

namespace bt
{
void copyandsend(Form1 &, const QString &) {}
void viewMouseUp(Form1 &, int, int) {}
void viewMouseDown(Form1 &, int, int) {}
} // namespace bt
