#pragma once
// The line splitters bsfun (scripts and pasted text into bsline) and tsfun (the capture
// log into tsline), and shangcb, the history check. Plain procedures on Form1's tables.

#include <QString>

namespace bt
{
class Form1;

void bsfun(Form1 &f, const QString &st);
void tsfun(Form1 &f, QString &tst);
bool shangcb(const Form1 &f, const QString &shtest);
} // namespace bt
