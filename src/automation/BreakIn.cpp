/*
 * Sends Ctrl+B, clears the output count, then waits the key-line hold.
 */
#include "automation/BreakIn.h"

#include "automation/DeviceTexts.h"
#include "state/Session.h"

namespace bt
{

void breakIn(Session &f)
{
    f.output(device::kCtrlB);
    f.clearOutput();
    f.delay(f.keyLine.hold);
}

} // namespace bt
