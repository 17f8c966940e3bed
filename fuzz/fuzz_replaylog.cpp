// A recorded console log replayed as a switch, on any log and any answer of the terminal:
// every step stays on a line of the file, in the file's order, and the replay ends (passed,
// failed, or waiting for a power cycle) once its time limits have run out.

#include "FuzzInput.h"
#include "ReplayModel.h"

#include <algorithm>
#include <cstdlib>

using namespace switchsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bt::fuzz::Input in(data, size);
    const size_t logSize = size_t(in.byte()) * 64 + in.byte();
    const ReplayLog log = parseReplayLog(in.take(logSize));
    int line = 1;
    for (const ReplayStep &s : log.steps) {
        if (s.line < line || s.line > std::max(1, log.lines))
            std::abort();
        line = s.line;
    }

    ReplayConfig config;
    config.lineMs = 1;
    config.waitMs = 50;
    config.maxPauseMs = 100;
    ReplayModel model(log, config);
    model.powerOn(0);
    qint64 now = 0;
    while (!in.empty()) {
        now += in.byte();
        model.receive(in.take(in.byte() % 32), now);
        model.takeOutput();
    }
    // Every step takes at most a wait or a pause.
    now += qint64(log.steps.size() + 1) * 200;
    model.advance(now);
    const ReplayModel::State state = model.state();
    if (state != ReplayModel::State::Passed && state != ReplayModel::State::Failed &&
        state != ReplayModel::State::WaitPower)
        std::abort();
    if (!model.report().contains(QStringLiteral("result: ")))
        std::abort();
    return 0;
}
