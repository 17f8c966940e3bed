#pragma once
// Start-up and shut-down of the main window: fills the session state with its start
// values, rewrites the capture log, reads the MAC row counter, sets the controls to their
// start state. Called by Form1::Form_Load and Form_Unload.

namespace bt
{
class Session;
class TextView;

void formLoad(Session &f);
void formUnload(Session &f);
// Word wrap of a view: bSwitch False switches it off (long lines run on to the right).
void autoSwitchLine(TextView &richText, bool bSwitch);
} // namespace bt
