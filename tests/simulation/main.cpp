// Runs the production-line simulation over a range of seeds and stops at the first seed whose
// run breaks a rule: it prints the seed, the rule, and the shortest schedule it could find
// that still breaks it, step by step.
//
//   mac_simulation [--seeds N] [--first S] [--jobs J]   N seeds from S (10000 from 1)
//   mac_simulation --count [--seeds N] [--first S]      runs them all, counts those that fail
//   mac_simulation --seed S [--trace]                   one seed; --trace prints its run

#include "ProductionLine.h"

#include <QElapsedTimer>
#include <QHashSeed>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace bt::sim;

namespace
{

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Runs every seed and says how many break a rule, and the first that does.
int countFailures(std::uint64_t first, std::uint64_t end)
{
    long long failing = 0;
    std::uint64_t firstFailing = 0;
    QString what;
    for (std::uint64_t seed = first; seed < end; ++seed) {
        const Outcome outcome = run(scenarioOf(seed));
        if (!outcome.violation)
            continue;
        if (failing++ == 0) {
            firstFailing = seed;
            what = outcome.violation->what;
        }
    }
    print(QStringLiteral("%1 of %2 seeds break a rule").arg(failing).arg(end - first));
    if (failing)
        print(QStringLiteral("first: seed %1: %2").arg(firstFailing).arg(what));
    return failing ? 1 : 0;
}

// Runs seeds first, first + step, ... below end; returns the exit status.
int runSeeds(std::uint64_t first, std::uint64_t end, std::uint64_t step, const char *who)
{
    QElapsedTimer clock;
    clock.start();
    long long commands = 0, recorded = 0, skipped = 0, kills = 0, seeds = 0;
    for (std::uint64_t seed = first; seed < end; seed += step) {
        const Scenario scenario = scenarioOf(seed);
        const Outcome outcome = run(scenario);
        ++seeds;
        commands += outcome.commands;
        recorded += outcome.recorded;
        skipped += outcome.skipped;
        kills += outcome.kills;
        if (!outcome.violation)
            continue;
        print(QStringLiteral("seed %1 breaks a rule at step %2: %3")
                  .arg(seed)
                  .arg(outcome.violation->step)
                  .arg(outcome.violation->what));
        const Scenario shortest = shrink(scenario);
        const Outcome again = run(shortest, true);
        print(QStringLiteral("The shortest schedule found that still breaks it (%1 of %2 steps):")
                  .arg(shortest.actions.size())
                  .arg(scenario.actions.size()));
        for (const QString &line : again.trace)
            print(line);
        if (again.violation)
            print(QStringLiteral("=> %1").arg(again.violation->what));
        std::fflush(stdout);
        return 1;
    }
    print(QStringLiteral("%1%2 seeds, no rule broken, in %3 s: %4 MAC commands on the wire, "
                         "%5 switches recorded, %6 sends skipped by the operator, %7 programs "
                         "killed")
              .arg(QString::fromLatin1(who))
              .arg(seeds)
              .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
              .arg(commands)
              .arg(recorded)
              .arg(skipped)
              .arg(kills));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing the runs do may depend on a hash order that changes from process to process.
    QHashSeed::setDeterministicGlobalSeed();
    std::uint64_t seeds = 10000;
    std::uint64_t first = 1;
    int jobs = 1;
    bool one = false;
    bool trace = false;
    bool count = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seeds" && hasValue)
            seeds = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--first" && hasValue)
            first = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--jobs" && hasValue)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            first = std::strtoull(argv[++i], nullptr, 10), one = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--count")
            count = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--seeds N] [--first S] [--jobs J] | --seed S [--trace]\n",
                         argv[0]);
            return 2;
        }
    }
    if (one) {
        const Outcome outcome = run(scenarioOf(first), trace);
        for (const QString &line : outcome.trace)
            print(line);
        if (outcome.violation) {
            print(QStringLiteral("seed %1 breaks a rule at step %2: %3")
                      .arg(first)
                      .arg(outcome.violation->step)
                      .arg(outcome.violation->what));
            return 1;
        }
        print(QStringLiteral("seed %1: no rule broken (%2 commands, %3 recorded)")
                  .arg(first)
                  .arg(outcome.commands)
                  .arg(outcome.recorded));
        return 0;
    }
    if (count)
        return countFailures(first, first + seeds);
    if (jobs == 1)
        return runSeeds(first, first + seeds, 1, "");
    std::fflush(stdout);
    for (int j = 0; j < jobs; ++j) {
        if (::fork() == 0) {
            const QByteArray who = QStringLiteral("job %1: ").arg(j + 1).toLatin1();
            ::_exit(runSeeds(first + std::uint64_t(j), first + seeds, std::uint64_t(jobs),
                             who.constData()));
        }
    }
    int status = 0;
    int worst = 0;
    while (::wait(&status) > 0)
        worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    return worst;
}
