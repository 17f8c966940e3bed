#pragma once
// The terminal view's own key handlers (key preview off): the same keyboard model as the
// window-level handlers, with recalled lines inserted into the view, Tab completion on the
// view's text and Ctrl+F back to the picture screen. Called by Form1::RichTextBox1_KeyDown
// and RichTextBox1_KeyPress.

namespace bt
{
class Session;

void viewKeyDown(Session &f, int &keyCode, int shift);
void viewKeyPress(Session &f, int &keyAscii);
} // namespace bt
