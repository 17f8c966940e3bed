/*
 * Implements the event loop interface with a single Qt Core event pass.
 */
#include "CoreEventLoop.h"

#include <QCoreApplication>

namespace bt
{

void CoreEventLoop::processPendingEvents()
{
    QCoreApplication::processEvents();
}

} // namespace bt
