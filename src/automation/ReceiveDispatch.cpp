#include "automation/ReceiveDispatch.h"

#include "automation/MacProgramming.h"
#include "automation/UpgradeSequencer.h"
#include "state/Session.h"
#include "terminal/ReceivePath.h"

namespace bt
{

void onComm(Session &f, ReceivePath &plain)
{
    if (f.mode.ctrlb) {
        if (f.mac.ctrlc) {
            if (macStep(f))
                return;
        } else {
            upgradeStep(f);
        }
    }
    // The upgrade sequencer may have handed control back during this event: then what
    // arrived meanwhile is read and shown now.
    if (!f.mode.ctrlb)
        plain.receive();
}

} // namespace bt
