#pragma once
// The mode buttons: "bs" and "os" load a script, "sda" picks one with the open-file dialog,
// "TXT" shows the terminal view, and Option2 toggles manual and machine control.

namespace bt
{
class Form1;

void option1Click(Form1 &f, int index);
void option2MouseUp(Form1 &f);
} // namespace bt
