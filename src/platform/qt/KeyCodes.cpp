/*
 * Turns a Qt key event into a KeyCodes value in three steps: modifiers become the shift mask, the
 * key becomes a virtual key code, and the key plus the event's text becomes the character code.
 * Letters and digits keep Qt's value, function keys count up from 112, a fixed set of editing and
 * navigation keys get their own codes, and any other key gets 0.
 */
#include "KeyCodes.h"

#include "platform/Keys.h"

#include <QKeyEvent>

namespace bt
{

KeyCodes keyCodesOf(const QKeyEvent &event)
{
    KeyCodes k;
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ShiftModifier)
        k.shift |= key::ShiftMask;
    if (m & Qt::ControlModifier)
        k.shift |= key::CtrlMask;
    if (m & Qt::AltModifier)
        k.shift |= key::AltMask;
    const int q = event.key();
    // Qt's codes for A..Z and 0..9 are the ASCII capitals and digits, so they pass unchanged
    // whatever the Shift state. Function keys count from 112: F1 gives 112, F5 gives 116 and F24
    // gives 135.
    if (q >= Qt::Key_A && q <= Qt::Key_Z)
        k.keyCode = q; // 65..90
    else if (q >= Qt::Key_0 && q <= Qt::Key_9)
        k.keyCode = q; // 48..57
    else if (q >= Qt::Key_F1 && q <= Qt::Key_F24)
        k.keyCode = 112 + (q - Qt::Key_F1);
    else {
        switch (q) {
        case Qt::Key_Backspace:
            k.keyCode = key::Backspace;
            break;
        case Qt::Key_Tab:
        // Shift+Tab arrives as Backtab; it gets the Tab code, and Shift stays in the mask.
        case Qt::Key_Backtab:
            k.keyCode = key::Tab;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            k.keyCode = key::Enter;
            break;
        case Qt::Key_Shift:
            k.keyCode = key::Shift;
            break;
        case Qt::Key_Control:
            k.keyCode = key::Control;
            break;
        case Qt::Key_Alt:
            k.keyCode = key::Alt;
            break;
        case Qt::Key_Escape:
            k.keyCode = key::Escape;
            break;
        case Qt::Key_Space:
            k.keyCode = 32;
            break;
        case Qt::Key_PageUp:
            k.keyCode = 33;
            break;
        case Qt::Key_PageDown:
            k.keyCode = 34;
            break;
        case Qt::Key_End:
            k.keyCode = 35;
            break;
        case Qt::Key_Home:
            k.keyCode = 36;
            break;
        case Qt::Key_Left:
            k.keyCode = 37;
            break;
        case Qt::Key_Up:
            k.keyCode = key::Up;
            break;
        case Qt::Key_Right:
            k.keyCode = 39;
            break;
        case Qt::Key_Down:
            k.keyCode = key::Down;
            break;
        case Qt::Key_Insert:
            k.keyCode = 45;
            break;
        case Qt::Key_Delete:
            k.keyCode = 46;
            break;
        // Any key not listed gets virtual key code 0.
        default:
            k.keyCode = 0;
            break;
        }
    }
    // The character of the key press.
    const bool ctrl = (k.shift & key::CtrlMask) && !(k.shift & key::AltMask);
    // Ctrl without Alt on a letter gives the control character: Ctrl+A gives 1 and Ctrl+Z gives
    // 26. With Alt also held, the key goes through the switch instead.
    if (ctrl && q >= Qt::Key_A && q <= Qt::Key_Z) {
        k.keyAscii = q - Qt::Key_A + 1;
    } else {
        switch (q) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            k.keyAscii = 13;
            break;
        case Qt::Key_Backspace:
            k.keyAscii = 8;
            break;
        case Qt::Key_Escape:
            k.keyAscii = 27;
            break;
        case Qt::Key_Tab:
            k.keyAscii = 9;
            break;
        default: {
            // Only the first UTF-16 unit of the text is used. It stays 0 when the text is empty,
            // when Ctrl is held without Alt, or when that unit is a control character or DEL
            // (127).
            const QString t = event.text();
            if (!t.isEmpty() && !ctrl && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127)
                k.keyAscii = t.at(0).unicode();
            break;
        }
        }
    }
    return k;
}

} // namespace bt
