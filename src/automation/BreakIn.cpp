#include "automation/BreakIn.h"

#include "automation/DeviceTexts.h"
#include "state/Session.h"

namespace bt
{

void breakIn(Session &f, bool &sent)
{
    f.output(device::kCtrlB);
    f.clearOutput();
    f.delay(f.keyLine.hold);
    sent = true;
}

} // namespace bt
