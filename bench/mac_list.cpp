// Loading a MAC list: query1("00") and devision1 on generated lists, with the real files
// in a temporary program folder and the views of the recording fakes. A list row is a
// serial number, a MAC address and a few more columns, with "00" in several of them.
// Sizes: 30, 300 and 3000 rows (3000 is the most the tables accept), and the densest list
// they accept: 3000 rows with about 33 occurrences of "00" each (near the 100001 limit).
//
// The pre-flight of a run (every row left checked against the list and the MAC report) on
// the 3000-row list, with a report of 3000 lines from an earlier batch.
//
// Prints milliseconds per load and the growth ratio for ten times the rows.
//
//   build/bench/mac_list

#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "automation/MacPreflight.h"
#include "fakes/Rig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace bt;
using namespace bt::fake;

namespace
{

QByteArray macList(int rows, bool dense)
{
    QByteArray out;
    for (int i = 0; i < rows; ++i) {
        out += QStringLiteral("SN2026%1\t00-1A-2B-%2-%3-00\tbatch 00%4\tport 1/0/1\tok")
                   .arg(i, 6, 10, QChar(u'0'))
                   .arg(i / 256, 2, 16, QChar(u'0'))
                   .arg(i % 256, 2, 16, QChar(u'0'))
                   .arg(i % 7)
                   .toUpper()
                   .toLatin1();
        if (dense)
            out += "\t" + QByteArray(29, '0'); // 28 more occurrences, overlapping
        out += "\r\n";
    }
    return out;
}

void loadList(benchmark::State &state, int rows, bool dense)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(rows, dense));
    rig.load();
    Session &f = rig.session();
    for (auto _ : state) {
        const double k = query1(f, QStringLiteral("00"));
        devision1(f);
        if (k != rows)
            state.SkipWithError("the list was not loaded whole");
        benchmark::DoNotOptimize(f.mac.mactab.at(rows - 1, 2));
    }
    state.counters["rows"] = rows;
}

void BM_MacList(benchmark::State &state)
{
    loadList(state, int(state.range(0)), false);
}
BENCHMARK(BM_MacList)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_MacListDense(benchmark::State &state)
{
    loadList(state, 3000, true);
}
BENCHMARK(BM_MacListDense)->Unit(benchmark::kMillisecond);

void BM_MacPreflight(benchmark::State &state)
{
    constexpr int kRows = 3000;
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(kRows, false));
    QByteArray report;
    for (int i = 0; i < kRows; ++i)
        report += QStringLiteral("sn2025%1\t00-1a-2a-%2-%3-00\r\n")
                      .arg(i, 6, 10, QChar(u'0'))
                      .arg(i / 256, 2, 16, QChar(u'0'))
                      .arg(i % 256, 2, 16, QChar(u'0'))
                      .toLatin1();
    rig.writeFile("/macnamac.txt", report);
    rig.load();
    Session &f = rig.session();
    query1(f, QStringLiteral("00"));
    devision1(f);
    f.mac.macna = 0;
    for (auto _ : state) {
        QString read;
        if (!readMacReport(f, &read) || !macPreflight(f, read))
            state.SkipWithError("the list was refused");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_MacPreflight)->Unit(benchmark::kMillisecond);

// Keeps the time of each run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            ms[r.benchmark_name()] = r.GetAdjustedRealTime(); // in the run's unit (ms)
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto at = [&](const char *name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    const double t30 = at("BM_MacList/30");
    const double t300 = at("BM_MacList/300");
    const double t3000 = at("BM_MacList/3000");
    std::printf("\nquery1(\"00\") + devision1:\n");
    std::printf("  30 rows    %8.3f ms\n", t30);
    std::printf("  300 rows   %8.3f ms\n", t300);
    std::printf("  3000 rows  %8.3f ms   (target < 20 ms)\n", t3000);
    std::printf("  dense list %8.3f ms   (3000 rows, 97857 occurrences of \"00\")\n",
                at("BM_MacListDense"));
    std::printf("  pre-flight %8.3f ms   (3000 rows and a report of 3000 lines, target < 20 ms)\n",
                at("BM_MacPreflight"));
    if (t30 > 0 && t300 > 0 && t3000 > 0)
        std::printf("  growth x10 rows: 30->300 x%.2f, 300->3000 x%.2f   (target <= x12)\n",
                    t300 / t30, t3000 / t300);
    return 0;
}
