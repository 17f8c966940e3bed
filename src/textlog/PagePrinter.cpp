// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "textlog/PagePrinter.h"

namespace bt
{
void printboy(Form1 &, const QString &) {}
void label1MouseDown(Form1 &, int, int) {}
} // namespace bt
