#pragma once
// The serial receive event: in machine control the job on the line (MAC programming or the
// upgrade sequencer) reads the port, otherwise the plain receive path of the terminal
// (plain). Called by Form1::MSComm1_OnComm.

namespace bt
{
class ReceivePath;
class Session;

void onComm(Session &f, ReceivePath &plain);
} // namespace bt
