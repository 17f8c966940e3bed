#pragma once
// The MAC list query: picks the lines of "\MACautro.txt" that contain a key, drops
// repeats, writes "\betweenp.txt", fills qrec and lmc and shows the result view. Called by
// the MAC programming switch; the result view's double-click hides it.

#include <QString>

namespace bt
{
class Form1;

double query1(Form1 &f, const QString &qqrs);
void richTextBox3DblClick(Form1 &f);
} // namespace bt
