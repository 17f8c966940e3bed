#pragma once
// Key routing of the main window. While key preview is on, every key first reaches the
// window-level handlers, then the handlers of the focused control; a handler that sets the
// key code (or character code) to 0 consumes the key: later handlers and the control's own
// editing do not see it, and a key consumed at key-down produces no key press.

namespace bt
{
class Form1;
// Returns true when the key was consumed.
bool routeKeyDown(Form1 &f, int keyCode, int shift);
bool routeKeyPress(Form1 &f, int keyAscii);
} // namespace bt
