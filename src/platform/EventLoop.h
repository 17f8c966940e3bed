#pragma once
// "Process pending window events once": one pass over what is queued, then return.

namespace bt
{

class EventLoop
{
public:
    virtual ~EventLoop() = default;
    virtual void processPendingEvents() = 0;
};

} // namespace bt
