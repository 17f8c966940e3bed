// The handler gate: what runs at once, what is held, and how held work is released.

#include "state/HandlerGate.h"

#include <QString>

#include <gtest/gtest.h>

namespace bt
{
namespace
{

using Kind = HandlerGate::Kind;

// Held work runs once, in order, when the box closes; the ticks of one timer fold into
// one, and so do receive events; different timers keep their order.
TEST(HandlerGate, WorkHeldByABoxRunsOnceInOrder)
{
    struct Row {
        const char *name;
        // What arrives while the box waits: 'a', 'b' ticks of two timers, 'r' a receive,
        // 'i' input (runs at once, inside the box's loop).
        const char *arrivals;
        const char *ranDuringBox;
        const char *ranAfterBox;
    };
    const Row rows[] = {
        {"one timer ticking 30 times", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", "a"},
        {"two timers interleaved", "ababab", "", "ab"},
        {"receive events fold", "rrrr", "", "r"},
        {"order of first arrival", "barab", "", "bar"},
        {"input is not held", "aia", "i", "a"},
    };
    for (const Row &r : rows) {
        HandlerGate gate;
        QString during, after;
        bool boxOpen = false;
        const int timerA = 0, timerB = 0;
        const auto arrive = [&](char c) {
            const auto record = [c, &boxOpen, &during, &after] {
                (boxOpen ? during : after).append(QLatin1Char(c));
            };
            switch (c) {
            case 'a':
                gate.run(Kind::Tick, record, &timerA);
                break;
            case 'b':
                gate.run(Kind::Tick, record, &timerB);
                break;
            case 'r':
                gate.run(Kind::Receive, record);
                break;
            default:
                gate.run(Kind::Input, record);
                break;
            }
        };
        gate.run(Kind::Input, [&] {
            gate.beginModal();
            boxOpen = true;
            for (const char *c = r.arrivals; *c; ++c)
                arrive(*c);
            boxOpen = false;
            gate.endModal();
        });
        EXPECT_EQ(during, QString::fromLatin1(r.ranDuringBox)) << r.name;
        EXPECT_EQ(after, QString::fromLatin1(r.ranAfterBox)) << r.name;
        EXPECT_EQ(gate.heldCount(), 0) << r.name;
    }
}

// A tick that arrives again after its held run was released is a new tick.
TEST(HandlerGate, ATimerHeldAgainAfterReleaseRunsAgain)
{
    HandlerGate gate;
    int ticks = 0;
    const int timer = 0;
    for (int box = 0; box < 3; ++box) {
        gate.run(Kind::Input, [&] {
            gate.beginModal();
            for (int i = 0; i < 5; ++i)
                gate.run(
                    Kind::Tick, [&] { ++ticks; }, &timer);
            gate.endModal();
        });
    }
    EXPECT_EQ(ticks, 3);
}

// The idle action runs once the outermost handler has returned and what it held has run:
// not inside a yield, not while a box waits.
TEST(HandlerGate, IdleActionRunsOnceAfterTheOutermostHandlerAndItsHeldWork)
{
    HandlerGate gate;
    QString log;
    gate.setIdleAction([&] { log.append(u'|'); });
    gate.run(Kind::Input, [&] {
        log.append(u'a');
        gate.beginYield();
        gate.run(Kind::Input, [&] { log.append(u'y'); });
        gate.endYield();
        gate.beginModal();
        gate.run(Kind::Receive, [&] { log.append(u'r'); });
        gate.endModal();
    });
    gate.run(Kind::Tick, [&] { log.append(u't'); });
    EXPECT_EQ(log, QStringLiteral("ayr|t|"));
}

} // namespace
} // namespace bt
