#pragma once
// Keeps handlers from overlapping. Everything runs on the window's one thread, but a
// message box (and the open-file dialog) runs a nested event loop, and a handler may
// process pending events once before it sends. The rules:
//  - a receive event never runs inside another receive event, nor while a modal dialog
//    waits: it is held and runs once the outermost handler has returned (several held
//    receive events fold into one, since one run reads everything waiting);
//  - a timer tick never runs while a modal dialog waits: it is held the same way, and the
//    ticks of one timer held together fold into one (a timer that could not fire while a
//    box waited fires once when it closes, never in a burst);
//  - during a handler's single pass over pending events (yield), keys, clicks, ticks and,
//    from a non-receive handler, receive events run to completion inside it.
// The session owns one gate; every entry point of Form1 runs through it. When the outermost
// handler has returned (and the work it held has run), the gate calls its idle action.

#include <deque>
#include <functional>

namespace bt
{

class HandlerGate
{
public:
    enum class Kind { Input, Receive, Tick };

    // Runs f now, or holds it (see above). Returns true when it ran now. Held work with
    // the same non-null source (a timer) is held once; all receive events are one source.
    bool run(Kind kind, const std::function<void()> &f, const void *source = nullptr);

    // Around a modal dialog.
    void beginModal() { ++m_modal; }
    void endModal() { --m_modal; }
    // Around the single pass over pending events.
    void beginYield() { ++m_yield; }
    void endYield() { --m_yield; }

    int heldCount() const { return int(m_held.size()); }

    // Called each time the outermost handler has returned and nothing held is left to run.
    void setIdleAction(std::function<void()> idle) { m_idle = std::move(idle); }

private:
    bool mustHold(Kind kind) const;
    void invoke(Kind kind, const std::function<void()> &f);
    void drain();

    int m_depth = 0;
    int m_receiveDepth = 0;
    int m_modal = 0;
    int m_yield = 0;
    bool m_draining = false;
    struct Held {
        Kind kind;
        std::function<void()> f;
        const void *source;
    };
    std::deque<Held> m_held;
    std::function<void()> m_idle;
};

} // namespace bt
