#pragma once
// The key, character and mouse codes the handlers receive: the window system's virtual key
// codes, the shift state as a sum of masks, the mouse buttons. The Qt adapter translates
// Qt's keys into these.

namespace bt
{

// Key and character codes the handlers test (the window system's virtual key codes), and
// the shift state: a sum of the masks.
namespace key
{
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int Escape = 27;
inline constexpr int Up = 38;
inline constexpr int Down = 40;
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

// A modifier key on its own (it types nothing and no handler acts on it).
constexpr bool isModifier(int keyCode)
{
    return keyCode == Shift || keyCode == Control || keyCode == Alt;
}
} // namespace key

// Mouse buttons as the handlers receive them.
namespace mouse
{
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace mouse

} // namespace bt
