#pragma once
// A deterministic simulation of MAC production: PCs with their disks and program folders
// (some of them copies of one another, some with the same bench name and folder path), serial
// lines with a switch each, the programs an operator starts, closes and kills on them, the
// factory's registry shared by all, and the faults of a real line (a full disk, a kill at any
// write, the registry down, slow or losing an answer). Everything runs on the recording fakes
// and virtual clocks: the same seed gives the same run, step for step.
//
// A scenario (the line's make-up and a schedule of actions) is drawn from a seed; running it
// checks, after every step and at every write to a wire, that
//   - no MAC address goes on the wire twice (so none reaches two switches);
//   - a MAC command is written only while MAC programming is on, and only once its address is
//     spent: the folder's ledger on the disk holds it as sent (and the registry, when the line
//     has one, holds it for the sending bench);
//   - every report line (and every confirmation in a ledger) names an address that a switch
//     received and confirmed after receiving it, with the serial number of its row;
//   - a folder's row counter never goes back while its list stays;
//   - once MAC programming is on again on a folder, every address sent from it is recorded as
//     confirmed or skipped (a send no switch confirmed was shown to the operator at that Esc);
//   - a kill while a switch's log reaches the disk never costs the record of a switch that
//     confirmed.
// A failure names its step; shrink() finds a shorter schedule that still fails.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace bt::sim
{

enum class Op {
    Start,        // the operator starts a program on the line: port open, machine control
    Esc,          // Esc in the window (MAC programming on or off)
    ModeButton,   // a mouse-up on the control-mode button
    WindowClick,  // a click on the window (the factory-reset question)
    Close,        // the window's close button
    Kill,         // the program dies at once
    ArmKill,      // the program dies at its a-th write from now (after it when b is odd)
    NextSwitch,   // the next switch is put on the line (off)
    PowerOn,      // the switch powers on: its banner (with "POST OK" when a is odd)
    Prompt,       // the switch reaches its boot loader prompt (or boots past it)
    Answer,       // the switch answers its MAC command: echo, then by a: confirm, OK, error, none
    PowerCycle,   // the switch starts again, in the middle of whatever it did
    Noise,        // the switch prints a line of its own
    Advance,      // a ms of the program's time pass (timers fire)
    DiskFull,     // writes of one kind of file (a) fail on the PC's disk
    DiskFine,     // the disk takes every write again
    RegistryDown, // the registry's server goes away (every connection is lost)
    RegistryUp,
    RegistrySlow,       // the program's next registry call of kind a gets no answer in time
    RegistryLosesReply, // the program's next reservation commits, and its answer is lost
    NewList,            // the operator puts a new list in the folder (a: how; b: counter to 0)
    Resume,             // the operator gets the line going: a program started, MAC programming on
};

struct Action {
    Op op = Op::Esc;
    int line = 0; // the serial line (for disk faults: the line whose PC)
    int a = 0;
    int b = 0;
    bool queued = false; // operator input that arrives while the handler runs
};

QString describe(const Action &action);

// What the line is made of.
struct Layout {
    struct Folder {
        int pc = 0;
        int copyOf = -1; // a copy of that folder, made before the line starts
        int listBase = 0;
        int listRows = 0;
        int format = 0; // 0 upper case with hyphens, 1 lower case with colons, 2 mixed
        bool counterFile = true;
    };
    struct Line {
        int folder = 0;
    };
    std::vector<Folder> folders; // one per PC
    std::vector<Line> lines;
    bool registry = false;
    bool sameBenchName = false;
};

struct Scenario {
    std::uint64_t seed = 0;
    Layout layout;
    std::vector<Action> actions;
};

// The scenario of a seed.
Scenario scenarioOf(std::uint64_t seed);

struct Violation {
    size_t step = 0; // the action at which it was found
    QString what;
};

struct Outcome {
    std::optional<Violation> violation;
    // What the run did, for the figures of a long run.
    long long commands = 0; // MAC commands that went on a wire
    long long recorded = 0; // report lines written
    long long skipped = 0;  // sends the operator skipped
    long long kills = 0;    // programs killed
    QStringList trace;      // every step and what it caused (when asked for)
};

// Runs the scenario's actions (all, or the given ones in their place).
Outcome run(const Scenario &scenario, bool traced = false);

// A shorter schedule of the same layout that still fails; the scenario when none is found.
Scenario shrink(const Scenario &failing, int maxRuns = 3000);

} // namespace bt::sim
