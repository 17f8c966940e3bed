#pragma once
// delay(ns): waits until more than ns x 20 ms have passed on the monotonic clock. It
// blocks the thread (a sleep, not a spin) and processes no events; with ns <= 0 it returns
// at the first advance of the clock.

namespace bt
{
class Clock;
void delay(Clock &clock, double ns);
} // namespace bt
