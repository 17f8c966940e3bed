/*
 * Keeps the session flag ctrlb and the Option2 caption in step for each mode, and returns to
 * manual with the button released.
 */
#include "state/ControlMode.h"

#include "state/Session.h"

namespace bt
{

QString controlModeCaption(ControlMode mode)
{
    return mode == ControlMode::Machine ? QStringLiteral("机") : QStringLiteral("人");
}

void setControlMode(Session &f, ControlMode mode)
{
    f.mode.ctrlb = mode == ControlMode::Machine;
    f.ui.Option2.setCaption(controlModeCaption(mode));
}

void handBackToManual(Session &f)
{
    setControlMode(f, ControlMode::Manual);
    f.ui.Option2.setValue(false);
}

} // namespace bt
