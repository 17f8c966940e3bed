#include "state/Delay.h"

#include "platform/Clock.h"

#include <cmath>

namespace bt
{

void delay(Clock &clock, double ns)
{
    using namespace std::chrono;
    const Clock::Duration t0 = clock.now();
    double wait = ns * 20e6; // nanoseconds
    if (!std::isfinite(wait) || wait < 0)
        wait = 0;
    // A day at most: nothing the handlers compute asks for more, and a huge pacing factor
    // must not freeze the window for ever.
    wait = std::min(wait, 86400e9);
    const Clock::Duration length(static_cast<long long>(wait));
    // "More than": wait until the elapsed time exceeds the length.
    while (clock.now() - t0 <= length)
        clock.sleepUntil(t0 + length + nanoseconds(1));
}

} // namespace bt
