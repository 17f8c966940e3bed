#pragma once
// The break-in both jobs make when a switch announces its boot menu: Ctrl+B, a cleared
// transmit count and the pacing pause. Each job marks the boot as broken into in its own state.

namespace bt
{
class Session;

void breakIn(Session &f);
} // namespace bt
