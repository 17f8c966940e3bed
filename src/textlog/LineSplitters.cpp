// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "textlog/LineSplitters.h"

namespace bt {
void bsfun(Form1 &, const QString &) {}
void tsfun(Form1 &, QString &) {}
bool shangcb(const Form1 &, const QString &) { return false; }
} // namespace bt
