#pragma once
// The port box Text1: a mouse press unlocks it; a key in the unlocked box closes an open
// port; Enter on a number asks for the baud rate and opens the port. Called by
// Form1::Text1_MouseDown and Text1_KeyPress.

namespace bt
{
class Session;

void text1MouseDown(Session &f);
void text1KeyPress(Session &f, int &keyAscii);
} // namespace bt
