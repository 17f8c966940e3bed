#pragma once
// A window timer: an interval in milliseconds, enabled or not, and a tick handler. Ticks
// run on the window's thread between other events.

#include <functional>

namespace bt
{

class Timer
{
public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Enabling an enabled timer leaves its countdown running.
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setTickHandler(std::function<void()> handler) = 0;
};

} // namespace bt
