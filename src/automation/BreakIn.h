#pragma once
// The break-in both jobs make when a switch announces its boot menu: Ctrl+B, a cleared
// transmit count and the pacing pause; `sent` remembers that this boot was broken into.

namespace bt
{
class Session;

void breakIn(Session &f, bool &sent);
} // namespace bt
