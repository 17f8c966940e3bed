#pragma once
// The port box Text1: a mouse press unlocks it; a key in the unlocked box closes an open
// port; Enter on a number asks for the baud rate and opens the port. Called by
// Form1::Text1_MouseDown and Text1_KeyPress.

namespace bt
{
class Form1;

void text1MouseDown(Form1 &f);
void text1KeyPress(Form1 &f, int &keyAscii);
} // namespace bt
