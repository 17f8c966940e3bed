#pragma once
// Copy-and-send (Ctrl+V sends the clipboard line by line), copy on select in the terminal
// view and the right-button paste into the line being typed.

#include <QString>

namespace bt
{
class Session;

void copyandsend(Session &f, const QString &copycontent);
void viewMouseUp(Session &f, int button, int shift);
void viewMouseDown(Session &f, int button, int shift);
} // namespace bt
