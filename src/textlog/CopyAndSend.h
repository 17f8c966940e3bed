#pragma once
// Copy-and-send (Ctrl+V sends the clipboard line by line), copy on select in the terminal
// view and the right-button paste into the line being typed.

#include <QString>

namespace bt
{
class Form1;

void copyandsend(Form1 &f, const QString &copycontent);
void viewMouseUp(Form1 &f, int button, int shift);
void viewMouseDown(Form1 &f, int button, int shift);
} // namespace bt
