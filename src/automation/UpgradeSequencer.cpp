// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "automation/UpgradeSequencer.h"

namespace bt
{
void upgradeStep(Form1 &) {}
void timer3Tick(Form1 &) {}
} // namespace bt
