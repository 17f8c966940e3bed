#include "HandlerGate.h"

#include <algorithm>

namespace bt
{

bool HandlerGate::mustHold(Kind kind) const
{
    if (m_modal > 0 && kind != Kind::Input)
        return true;
    if (kind == Kind::Receive && m_receiveDepth > 0)
        return true;
    // Outside a yield, nothing should arrive while a handler runs; if a nested event loop
    // of the platform delivers something anyway, it waits its turn.
    if (m_depth > 0 && m_yield == 0 && kind != Kind::Input)
        return true;
    return false;
}

bool HandlerGate::run(Kind kind, const std::function<void()> &f, const void *source)
{
    if (mustHold(kind)) {
        // One run of the receive path reads everything waiting.
        if (kind == Kind::Receive)
            source = &m_held;
        if (source && std::any_of(m_held.cbegin(), m_held.cend(),
                                  [&](const Held &h) { return h.source == source; }))
            return false;
        m_held.push_back({kind, f, source});
        return false;
    }
    invoke(kind, f);
    if (m_depth == 0) {
        drain();
        if (m_depth == 0 && m_idle)
            m_idle();
    }
    return true;
}

void HandlerGate::invoke(Kind kind, const std::function<void()> &f)
{
    ++m_depth;
    if (kind == Kind::Receive)
        ++m_receiveDepth;
    f();
    if (kind == Kind::Receive)
        --m_receiveDepth;
    --m_depth;
}

void HandlerGate::drain()
{
    if (m_draining)
        return;
    m_draining = true;
    while (!m_held.empty() && m_depth == 0 && m_modal == 0) {
        Held h = std::move(m_held.front());
        m_held.pop_front();
        invoke(h.kind, h.f);
    }
    m_draining = false;
}

} // namespace bt
