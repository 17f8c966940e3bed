#pragma once
// What may cut another text into the shared line table bsline while a sender processes
// pending events once before it writes: a window resize (splits bstring), a paced-sender
// tick (splits bstring and sends one line) and Ctrl+V (splits and sends the clipboard).
// Each replaces the script text by kOtherScript first, as choosing another file would.
// A test queues one of them for the pass and compares what the sender writes after it.

#include "Keys.h"
#include "Rig.h"

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace bt::fake
{

inline const QString kOtherScript = QStringLiteral("erase startup\r\n\nreboot\r\n");

struct Resplitter {
    const char *name;
    std::function<void(Rig &)> act;
};

inline const std::vector<Resplitter> &resplitters()
{
    static const std::vector<Resplitter> all = {
        {"windowResize",
         [](Rig &r) {
             r.session().script.bstring = kOtherScript;
             r.form->Form_Resize();
         }},
        {"pacedSenderTick",
         [](Rig &r) {
             r.session().script.bstring = kOtherScript;
             r.session().script.sd = true;
             r.session().script.sdline = 1;
             r.timer1.fire();
         }},
        {"paste",
         [](Rig &r) {
             r.clipboard.setText(kOtherScript);
             press(*r.form, ctrl('V'));
         }},
    };
    return all;
}

inline void PrintTo(const Resplitter &r, std::ostream *os)
{
    *os << r.name;
}

// A mark not yet set: the pass never ran.
inline constexpr size_t kNotRun = std::numeric_limits<size_t>::max();

// Queues the re-splitter for the next pass over pending events; *mark receives the number
// of port writes when it is done, so that the writes after it are the sender's.
inline void queueResplit(Rig &rig, const Resplitter &r, size_t *mark)
{
    rig.events.queue([&rig, r, mark] {
        r.act(rig);
        *mark = rig.port.writes().size();
    });
}

// The texts of the port writes from index `from` on.
inline QStringList writesFrom(const Rig &rig, size_t from)
{
    QStringList out;
    const auto &w = rig.port.writes();
    for (size_t i = from; i < w.size(); ++i)
        out << w[i].text;
    return out;
}

// Names the cases of a test parameterised by Resplitter.
template <typename Info> std::string resplitterName(const Info &info)
{
    return info.param.name;
}

} // namespace bt::fake
