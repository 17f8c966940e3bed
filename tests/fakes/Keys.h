#pragma once
// Keys as the keyboard produces them, for the key handler tests: the virtual key code,
// the shift state and the character, routed through the window's key routing exactly as
// the main window routes a Qt key event.

#include "session/Form1.h"
#include "session/KeyRouting.h"

#include <QString>

#include <vector>

namespace bt::fake
{

struct Key {
    int code = 0;
    int shift = 0;
    int ascii = 0;
};

// A typed character: letters carry their key code and Shift for capitals; CR is Enter,
// BS Backspace, ESC Esc, TAB Tab, other characters type with no key code of interest.
inline Key typed(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return {int(u - u'a' + 'A'), 0, int(u)};
    if (u >= u'A' && u <= u'Z')
        return {int(u), key::ShiftMask, int(u)};
    switch (u) {
    case u'\r':
        return {key::Enter, 0, key::Enter};
    case u'\b':
        return {key::Backspace, 0, key::Backspace};
    case 0x1B:
        return {key::Escape, 0, key::Escape};
    case u'\t':
        return {key::Tab, 0, key::Tab};
    default:
        return {0, 0, int(u)};
    }
}

inline Key ctrl(char letter)
{
    return {letter, key::CtrlMask, letter - 'A' + 1};
}
inline const Key kUp{key::Up, 0, 0};
inline const Key kDown{key::Down, 0, 0};
inline const Key kTab{key::Tab, 0, key::Tab};
inline const Key kEsc{key::Escape, 0, key::Escape};
inline const Key kEnter{key::Enter, 0, key::Enter};
inline const Key kBackspace{key::Backspace, 0, key::Backspace};

// Returns true when the key was consumed.
inline bool press(Form1 &f, const Key &k)
{
    return routeKey(f, k.code, k.shift, k.ascii);
}

inline void press(Form1 &f, const std::vector<Key> &keys)
{
    for (const Key &k : keys)
        press(f, k);
}

inline void typeText(Form1 &f, const QString &text)
{
    for (const QChar c : text)
        press(f, typed(c));
}

} // namespace bt::fake
