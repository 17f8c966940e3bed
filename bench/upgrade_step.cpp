// The work of one receive event of the upgrade job, apart from its pauses: reading the three
// scripts, showing the chunk and looking for the eight console texts in the whole terminal
// view. The view is only emptied at the job's milestones, so while a switch floods its
// progress it grows; sizes 0, 10 000 and 100 000 characters, with a 200-character chunk
// in which no rule matches (the common case). Runs on the recording fakes (their clock
// does not really wait) with the real files in a temporary program folder.
//
// Prints microseconds per event.
//
//   build/bench/upgrade_step

#include "automation/UpgradeSequencer.h"
#include "fakes/Rig.h"

#include <benchmark/benchmark.h>

using namespace bt;
using namespace bt::fake;

namespace
{

QByteArray script(const char *last, int lines)
{
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += "setenv var" + QByteArray::number(i) + " 192.168.1.100\r\n";
    return out + last + "\r\n\r\n";
}

void oneEvent(benchmark::State &state)
{
    Rig rig;
    rig.writeFile("BIOS.txt", script("upgrade bios", 20));
    rig.writeFile("OS.txt", script("upgrade os", 20));
    rig.writeFile("test.txt", script("end", 40));
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    f.mode.ctrlb = true;
    f.upgrade.rongchuobs = f.upgrade.holdbios = true; // BIOS upgrading: waiting for its result
    const QString filler = QStringLiteral("Writing flash sector 0x1f000 ... 37%\r\n");
    const QString view =
        filler.repeated(int(state.range(0) / filler.size()) + 1).left(qsizetype(state.range(0)));
    const QString chunk = filler.repeated(6).left(200);
    for (auto _ : state) {
        state.PauseTiming();
        rig.view1.setText(view);
        rig.port.feed(chunk);
        state.ResumeTiming();
        upgradeStep(f);
    }
    if (!f.upgrade.holdbios || f.upgrade.biosos || !rig.port.writes().empty())
        state.SkipWithError("a rule acted on text that holds none of the console texts");
    state.counters["view_chars"] = double(state.range(0));
}

} // namespace

BENCHMARK(oneEvent)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
