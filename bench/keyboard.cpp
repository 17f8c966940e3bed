// Cost of the keyboard path on the real window (offscreen), outside the pacing pauses:
//  - BM_WindowKeyPress: one typed character on the picture screen (line buffer, page text,
//    the page printer drawing it). Target: well under the 20 ms pause unit, < 1 ms a key.
//  - BM_TabScan/N: Tab completion's scan of a terminal view holding N characters and no
//    line break (the scan runs to the start of the text). The receive path clears the
//    view before it passes 120000 characters. Target: < 5 ms at 120000.
// The port is closed, so nothing is paced out and only the handlers are timed.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/keyboard

#include "session/KeyRouting.h"
#include "support/Harness.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace bt;
using namespace bt::test;

namespace
{

void BM_WindowKeyPress(benchmark::State &state)
{
    Harness h;
    Form1 &form = h.window->form();
    Session &f = form.session();
    long long keys = 0;
    for (auto _ : state) {
        const char c = char('a' + keys % 26);
        routeKey(form, c - 'a' + 'A', 0, c);
        ++keys;
        if (f.keyLine.ib >= 200) { // a new line now and then, as an operator would
            state.PauseTiming();
            f.keyLine.ib = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(keys);
}
BENCHMARK(BM_WindowKeyPress)->Unit(benchmark::kMicrosecond);

void BM_TabScan(benchmark::State &state)
{
    Harness h;
    Form1 &form = h.window->form();
    Session &f = form.session();
    routeKey(form, 'F', key::CtrlMask, 6); // to the terminal view
    f.ui.RichTextBox1.setText(QString(qsizetype(state.range(0)), u'x'));
    for (auto _ : state) {
        routeKey(form, key::Tab, 0, key::Tab);
        benchmark::DoNotOptimize(f.keyLine.ntf.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TabScan)
    ->RangeMultiplier(4)
    ->Range(1000, 120000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
