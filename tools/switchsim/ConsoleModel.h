#pragma once
// What stands behind the simulator's console port, as its driver (PtyDriver) sees it: a
// switch that is fed the bytes the terminal wrote and the time in milliseconds, runs what is
// due at `nextDeadline`, and hands over what it printed, the MAC addresses it was given,
// lines for whoever runs the simulator and, for a replay, its result. Two stand behind it:
// the simulated switch (SwitchModel) and a recorded console log played back (ReplayModel).

#include <QByteArray>
#include <QList>

#include <optional>

namespace switchsim
{

// One MAC address written to one switch.
struct MacRecord {
    QByteArray serial;
    QByteArray mac; // as received
};

class ConsoleModel
{
public:
    virtual ~ConsoleModel() = default;

    virtual void powerOn(qint64 now) = 0;
    virtual void powerCycle(qint64 now) = 0;
    virtual void receive(const QByteArray &bytes, qint64 now) = 0;
    // Runs everything scheduled up to `now`.
    virtual void advance(qint64 now) = 0;
    virtual std::optional<qint64> nextDeadline() const = 0;

    virtual QByteArray takeOutput() = 0;
    virtual QList<MacRecord> takeRecords() = 0;
    // Lines for whoever runs the simulator (not for the console): the list ran out, say.
    virtual QList<QByteArray> takeNotices() = 0;
    // The whole result file, when it changed since it was last taken (a replay's report).
    virtual std::optional<QByteArray> takeResult() { return std::nullopt; }
    // The simulator is about to end: say what was left unfinished.
    virtual void stop(qint64 /*now*/) {}
};

} // namespace switchsim
