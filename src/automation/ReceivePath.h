#pragma once
// The serial receive event: the dispatch by control mode, the plain receive path of manual
// control, and the chunk display the two machine-control jobs use. Called by
// Form1::MSComm1_OnComm and Form1::chunkDisplay.

#include <QString>

namespace bt
{
class Form1;

void onComm(Form1 &f);
void chunkDisplay(Form1 &f, const QString &s);
} // namespace bt
