#pragma once
// The real "process pending events once": one QCoreApplication::processEvents() pass.

#include "EventLoop.h"

namespace bt
{

class CoreEventLoop final : public EventLoop
{
public:
    void processPendingEvents() override;
};

} // namespace bt
