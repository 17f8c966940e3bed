#pragma once
// Key routing of the main window. While key preview is on, every key first reaches the
// window-level handlers, then the handlers of the focused control; a handler that sets the
// key code (or character code) to 0 consumes the key: later handlers and the control's own
// editing do not see it, and a key consumed at key-down produces no key press.
//
// The focused control is taken when the key goes down, and the key's character goes to
// that same control: a key-down handler that moves the focus (Ctrl+F showing the terminal
// view) does not hand its own key to the newly focused control. Key preview is read at
// each step, so a key-down that turns it off keeps the window-level key press from seeing
// the character.

namespace bt
{
class Form1;
class Session;

enum class KeyTarget { None, TerminalView, PortBox };

// The control whose handlers get keys typed now.
KeyTarget keyTarget(const Session &f);

// One key: key-down (keyCode 0 for none) then, unless consumed, the key press (keyAscii 0
// for keys that type nothing). Returns true when the key was consumed.
bool routeKey(Form1 &f, int keyCode, int shift, int keyAscii);
} // namespace bt
