#pragma once
// Qt key events in the terms the key handlers use: the window system's virtual key code,
// the shift state (1 Shift, 2 Ctrl, 4 Alt) and the character code of the key press (Ctrl
// plus a letter gives the control character, Enter 13, Backspace 8, Esc 27, Tab 9; 0 for
// keys that type nothing).

class QKeyEvent;

namespace bt
{

struct KeyCodes {
    int keyCode = 0;
    int shift = 0;
    int keyAscii = 0;
};

KeyCodes keyCodesOf(const QKeyEvent &event);

} // namespace bt
