#pragma once
// The mode buttons: "bs" and "os" load a script, "sda" picks one with the open-file dialog,
// "TXT" shows the terminal view, and Option2 toggles manual and machine control.
// Called through Form1's Option1_Click and Option2_MouseUp; works on the session's state.

#include <QString>

namespace bt
{
class Session;

void option1Click(Session &f, int index);
void option2MouseUp(Session &f);

// Reads a script file whole into bstring (the mode buttons and the factory reset). A file
// that cannot be read leaves bstring empty, so nothing of an earlier script goes out in its
// place; a file that cannot be read or is empty is named in Label1. Returns true when
// bstring now holds some text.
bool loadScript(Session &f, const QString &path);
} // namespace bt
