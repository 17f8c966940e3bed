#pragma once
// The serial receive event: the dispatch by control mode, the plain receive path of manual
// control, and the chunk display the two machine-control jobs use. Called by
// Form1::MSComm1_OnComm and Form1::chunkDisplay.

#include <QString>

namespace bt
{
class Session;

void onComm(Session &f);
void chunkDisplay(Session &f, const QString &s);
} // namespace bt
