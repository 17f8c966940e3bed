#pragma once
// The control mode: manual control (the operator types to the switch; the mode button reads
// "人") or machine control (the jobs read the switch; "机"). setControlMode is the one place
// that changes it, so the mode and the button's caption never disagree. Called by the mode
// buttons, the upgrade course's hand-back and start-up.

#include <QString>

namespace bt
{
class Session;

enum class ControlMode { Manual, Machine };

// The mode button's caption in a mode.
QString controlModeCaption(ControlMode mode);
// Sets the mode and the mode button's caption.
void setControlMode(Session &f, ControlMode mode);
// A job is over or the operator took the line back: manual control, the button released.
void handBackToManual(Session &f);
} // namespace bt
