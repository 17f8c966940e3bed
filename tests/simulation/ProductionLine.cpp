/*
 * Runs seeded, randomised production-line scenarios against Form1 wired to fakes and checks
 * invariants after every step. scenarioOf turns a seed into a Layout of folders and lines plus a
 * list of Actions. run builds a World with one Disk per folder and one Switch and at most one
 * Program per line, steps through the actions, and stops at the first violation. Port writes are
 * checked in wire(), the disks after each step in check(), and shrink reruns smaller scenarios to
 * find a short one that still fails.
 */
#include "ProductionLine.h"

#include "MemoryFiles.h"

#include "fakes/FakeRegistry.h"
#include "fakes/Keys.h"
#include "fakes/Rig.h"
#include "platform/TextCodec.h"
#include "state/MacAddress.h"

#include <map>
#include <memory>
#include <set>

namespace bt::sim
{

namespace
{

// ---- Random numbers: splitmix64, the same everywhere -----------------------------------

struct Random {
    std::uint64_t state;
    // The state advances by a fixed step and is then mixed, so the same starting state always
    // gives the same sequence and a seed replays exactly.
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The modulo gives a value in [0, n), and n <= 0 gives 0 instead of dividing by zero. Example:
    // below(3) when next() returns 10 gives 1.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // chance(30) is true for 30 of the 100 possible values, chance(0) is never true and
    // chance(100) always is.
    bool chance(int percent) { return below(100) < percent; }
};

// Seeds a Random from both numbers and takes its first output. answer() nests two calls, so each
// box of each program gets its own draw from the scenario seed.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    Random r{a * 0x100000001b3ULL ^ b};
    return r.next();
}

// Every folder uses this same path on its own Disk, which is why path() ignores its folder.
const QString kFolderPath = QStringLiteral("/home/operator/benchterm");
const QString kBanner = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n");
const QString kPrompt = QStringLiteral("\r\n[Boot]: ");

// Address i of the factory's range, in the form of a list.
QString listAddress(int i, int format, int row)
{
    // The low three bytes of i follow a fixed prefix, in lowercase hex with dashes. Example: i =
    // 258 gives 02-1a-2b-00-01-02.
    QString a = QStringLiteral("02-1a-2b-%1-%2-%3")
                    .arg((i >> 16) & 0xff, 2, 16, QChar(u'0'))
                    .arg((i >> 8) & 0xff, 2, 16, QChar(u'0'))
                    .arg(i & 0xff, 2, 16, QChar(u'0'));
    // Format 0 is uppercase with dashes and format 1 lowercase with colons. Format 2 alternates by
    // row, even rows as 0 and odd rows as 1.
    const int f = format == 2 ? row % 2 : format;
    if (f == 0)
        return a.toUpper();
    return a.replace(u'-', u':');
}

// The serial number of the switch that goes with address i: two lists holding the same
// address hold the same row, as lists made from one master list do.
QString serialOf(int i)
{
    // Zero-padded to six digits: serialOf(258) is SN000258. It depends on i alone.
    return QStringLiteral("SN%1").arg(i, 6, 10, QChar(u'0'));
}

// ---- The switches ------------------------------------------------------------------------

struct Switch {
    int id = 0;
    // A switch is Off until powered, in Banner while its start text is up, in BootLoader at the
    // prompt that takes 'm' commands, and in System once it booted past the banner without Ctrl+B.
    enum class State { Off, Banner, BootLoader, System } state = State::Off;
    // Ctrl+B came while the banner was up; Prompt reads it to choose the boot loader.
    bool ctrlB = false;
    QString command;       // the MAC command received ("m <address>"), whole or in part
    bool complete = false; // its line end came
    // Set by answerCommand. A command that is complete but unanswered blocks Noise, and a new
    // command then counts as a violation.
    bool answered = false;
};

// ---- A program on a line -------------------------------------------------------------------

struct Program {
    int number = 0;
    fake::FakePlatform fakes;
    // files and wire() tick this same kill point, so file writes and port writes count toward one
    // n-th write.
    KillPoint kill;
    std::unique_ptr<MemoryFiles> files;
    std::unique_ptr<fake::FakeRegistry> registry;
    std::unique_ptr<Form1> form;
    // Boxes shown so far, which feed each answer's draw; lastBox holds the text of the latest one.
    int boxes = 0;
    QString lastBox;
    long long lastEpoch = -1; // the run that was on at the last check; -1: off
};

// A line holds one switch position, the folder its program uses, and the program, which is null
// while none runs.
struct Line {
    int folder = 0;
    Switch sw;
    std::unique_ptr<Program> program;
};

// What the World knows of a folder apart from the program's files, used by the checks as the truth
// to compare against.
struct FolderTruth {
    std::map<QString, std::set<QString>> serialsOf; // pairs -> serials of every list it held
    std::set<QString> sent;                         // pairs that went on the wire from it
    // -1 until check() reads a counter. NewList resets it, so a fresh list may start the counter
    // low again.
    double counter = -1;                            // the highest counter seen while its list stays
    // Lists written so far. NewList uses the count to give each fresh range a base of its own.
    int lists = 0;
};

class World
{
public:
    World(const Scenario &s, bool traced) : m_scenario(s), m_traced(traced)
    {
        // One store shared by every program's FakeRegistry, so all benches reserve against the
        // same entries.
        m_store = std::make_shared<fake::RegistryStore>();
        const Layout &layout = s.layout;
        m_disks.resize(layout.folders.size());
        m_folders.resize(layout.folders.size());
        for (size_t f = 0; f < layout.folders.size(); ++f) {
            const Layout::Folder &folder = layout.folders[f];
            // A copy takes the files and row truth of the folder it copies, identity included.
            // scenarioOf only ever copies folder 0, which is filled first.
            if (folder.copyOf >= 0) {
                m_disks[f].files = m_disks[size_t(folder.copyOf)].files;
                m_folders[f].serialsOf = m_folders[size_t(folder.copyOf)].serialsOf;
                continue;
            }
            writeList(int(f), folder.listBase, folder.listRows, folder.format);
            // The counter file starts at 0 unless the layout leaves it out.
            if (folder.counterFile)
                m_disks[f].files[path(int(f), QStringLiteral("macna.txt"))] = "0\r\n";
            // The folder was used before: it has its identity already, which a copy shares.
            m_disks[f].files[path(int(f), QStringLiteral("benchterm-id.txt"))] =
                QStringLiteral("bench-identity-%1\r\n").arg(f).toLatin1();
        }
        // Lines record only their folder here. Switches and programs appear through later actions.
        for (const Layout::Line &l : layout.lines) {
            m_lines.emplace_back();
            m_lines.back().folder = l.folder;
        }
    }

    ~World()
    {
        // Programs go before the store their registries point into.
        for (Line &l : m_lines)
            l.program.reset();
    }

    Outcome run()
    {
        Outcome out;
        const Layout &layout = m_scenario.layout;
        note(
            QStringLiteral("seed %1: %2 folder(s), %3 line(s), %4, %5")
                .arg(m_scenario.seed)
                .arg(layout.folders.size())
                .arg(layout.lines.size())
                .arg(layout.registry ? QStringLiteral("a registry") : QStringLiteral("no registry"))
                .arg(layout.sameBenchName ? QStringLiteral("one bench name")
                                          : QStringLiteral("a bench name each")));
        for (size_t f = 0; f < layout.folders.size(); ++f)
            note(
                QStringLiteral("  folder %1 on PC %2: rows %3..%4, format %5%6%7")
                    .arg(f)
                    .arg(layout.folders[f].pc)
                    .arg(layout.folders[f].listBase)
                    .arg(layout.folders[f].listBase + layout.folders[f].listRows - 1)
                    .arg(layout.folders[f].format)
                    .arg(layout.folders[f].copyOf >= 0
                             ? QStringLiteral(", a copy of folder %1").arg(layout.folders[f].copyOf)
                             : QString())
                    .arg(layout.folders[f].counterFile ? QString()
                                                       : QStringLiteral(", no counter file")));
        for (size_t l = 0; l < layout.lines.size(); ++l)
            note(QStringLiteral("  line %1 on folder %2").arg(l).arg(layout.lines[l].folder));
        // Each action is stepped, then checked. The loop ends after the first step whose step or
        // check reported a violation, and that step's index goes into the outcome.
        for (size_t i = 0; i < m_scenario.actions.size() && !m_violation; ++i) {
            m_step = i;
            const Action &a = m_scenario.actions[i];
            note(QStringLiteral("#%1 %2").arg(i).arg(describe(a)));
            step(a);
            if (!m_violation)
                check(a);
        }
        if (m_violation)
            out.violation = Violation{m_step, *m_violation};
        // The counts are reported even after a violation.
        out.commands = m_commands;
        out.recorded = m_recorded;
        out.skipped = m_skipped;
        out.kills = m_kills;
        out.trace = m_trace;
        return out;
    }

private:
    QString path(int folder, const QString &name) const
    {
        Q_UNUSED(folder);
        return kFolderPath + u'/' + name;
    }

    Disk &diskOf(int folder) { return m_disks[size_t(folder)]; }

    void note(const QString &text)
    {
        if (m_traced)
            m_trace << text;
    }

    void fail(const QString &what)
    {
        // Only the first violation is kept; later ones still reach the trace.
        if (!m_violation)
            m_violation = what;
        note(QStringLiteral("  VIOLATION: ") + what);
    }

    // Writes MACautro.txt and records which serial each address (in pairs form) belongs to. The
    // truth accumulates over every list the folder held, while the file on disk holds only the
    // latest list.
    void writeList(int folder, int base, int rows, int format)
    {
        FolderTruth &t = m_folders[size_t(folder)];
        ++t.lists;
        QString text;
        for (int r = 0; r < rows; ++r) {
            const QString address = listAddress(base + r, format, r);
            const QString serial = serialOf(base + r);
            t.serialsOf[macPairs(address)].insert(serial.toLower());
            // Example: base 258, row 0, format 0 gives the row SN000258, tab, 02-1A-2B-00-01-02,
            // tab, port.
            text += serial + u'\t' + address + QStringLiteral("\tport\r\n");
        }
        diskOf(folder).files[path(folder, QStringLiteral("MACautro.txt"))] = text.toLatin1();
    }

    // ---- The disk as the checks read it ------------------------------------------------

    QString fileText(int folder, const QString &name)
    {
        const auto &files = diskOf(folder).files;
        const auto it = files.find(path(folder, name));
        // A missing file reads as empty text, so every parser below finds nothing in it.
        return it == files.end() ? QString() : decodeFileBytes(it->second);
    }

    // The ledger's records of a kind: the address (pairs) of each.
    std::set<QString> ledger(int folder, const QString &kind)
    {
        std::set<QString> out;
        for (const QString &line : fileText(folder, QStringLiteral("macsent.txt")).split(u'\n')) {
            const QStringList fields = line.trimmed().split(u'\t');
            // A record is tab-separated with at least 7 fields, its kind first and its address
            // sixth. Shorter lines, blank ones included, are ignored.
            if (fields.size() >= 7 && fields[0] == kind)
                out.insert(macPairs(fields[5]));
        }
        return out;
    }

    // The report's lines: pairs -> serial.
    std::vector<std::pair<QString, QString>> report(int folder)
    {
        std::vector<std::pair<QString, QString>> out;
        for (const QString &line : fileText(folder, QStringLiteral("macnamac.txt")).split(u'\n')) {
            const QStringList fields = line.trimmed().split(u'\t');
            // Only lines of exactly two fields, serial then address, count as report lines.
            if (fields.size() == 2)
                out.emplace_back(macPairs(fields[1]), fields[0]);
        }
        return out;
    }

    std::set<QString> skippedRows(int folder)
    {
        std::set<QString> out;
        for (const QString &line :
             fileText(folder, QStringLiteral("macskipped.txt")).split(u'\n')) {
            const QStringList fields = line.trimmed().split(u'\t');
            // The address is the third field. Lines with fewer than three fields are ignored.
            if (fields.size() >= 3)
                out.insert(macPairs(fields[2]));
        }
        return out;
    }

    // ---- Programs ----------------------------------------------------------------------

    Answer answer(Program &p, const QString &text, Buttons buttons)
    {
        // The draw depends on the seed, the program number and this program's box count, so a
        // rerun answers every box alike. r is in 0..99.
        const std::uint64_t r = mix(m_scenario.seed, mix(std::uint64_t(p.number), ++p.boxes)) % 100;
        p.lastBox = text;
        Answer a = Answer::Ok;
        // Example: r = 70 answers Yes to the unconfirmed-send question (70 < 85) and No to any
        // other yes/no box (70 >= 50).
        switch (buttons) {
        case Buttons::Ok:
            a = Answer::Ok;
            break;
        case Buttons::YesNo:
            // The sends no switch confirmed: skipped mostly; the close question: either.
            a = r < (text.contains(QStringLiteral("没有收到它的确认")) ? 85u : 50u) ? Answer::Yes
                                                                                    : Answer::No;
            break;
        case Buttons::OkCancel:
            // A new list: started mostly; the factory reset: rarely.
            a = r < (text.contains(QStringLiteral("新的列表")) ? 90u : 10u) ? Answer::Ok
                                                                            : Answer::Cancel;
            break;
        case Buttons::YesNoCancel:
            // Three-button boxes are always cancelled.
            a = Answer::Cancel;
            break;
        }
        note(QStringLiteral("  program %1 box: %2 -> %3")
                 .arg(p.number)
                 .arg(text.left(60).replace(u'\n', u' ').replace(u'\r', u' '))
                 .arg(int(a)));
        // Each Yes to the unconfirmed-send question counts as one skipped row in the outcome.
        if (text.contains(QStringLiteral("没有收到它的确认")) && a == Answer::Yes)
            ++m_skipped;
        return a;
    }

    void start(int lineIndex)
    {
        Line &line = m_lines[size_t(lineIndex)];
        // A line runs at most one program, so starting one where a program already runs does
        // nothing.
        if (line.program)
            return;
        auto p = std::make_unique<Program>();
        Program &prog = *p;
        prog.number = ++m_programs;
        prog.fakes.journal.setRecording(false);
        const int folder = line.folder;
        prog.files =
            std::make_unique<MemoryFiles>(diskOf(folder), kFolderPath, prog.number, prog.kill);
        if (m_scenario.layout.registry) {
            // Either one bench name for every folder or one name per folder, as the layout chose.
            // Programs on the same folder share a name in both cases.
            const QString bench = m_scenario.layout.sameBenchName
                                      ? QStringLiteral("bench")
                                      : QStringLiteral("bench-%1").arg(folder);
            prog.registry = std::make_unique<fake::FakeRegistry>(bench, m_store);
        }
        prog.form =
            std::make_unique<Form1>(prog.fakes.wired(prog.files.get(), prog.registry.get()));
        // The counter is shared by all programs, so no name is handed out twice in a world.
        prog.form->session().macLedger.setNameSource(
            [this] { return QStringLiteral("name-%1").arg(++m_names, 6, 10, QChar(u'0')); });
        // prog lives on the heap, and the line keeps it until end() destroys it together with the
        // form that calls this answerer.
        prog.fakes.dialogs.setAnswerer([this, &prog](const QString &text, Buttons buttons) {
            return answer(prog, text, buttons);
        });
        // Every port write is handed to wire(), where it is counted, checked and delivered to the
        // line's switch.
        prog.fakes.port.beforeWrite(
            [this, lineIndex](const QString &text) { wire(lineIndex, text); });
        // The program goes on the line before Form_Load runs, because any port write reaches
        // wire(), which reads line.program.
        line.program = std::move(p);
        note(QStringLiteral("  program %1 starts on line %2").arg(prog.number).arg(lineIndex));
        prog.form->Form_Load();
        // The port is opened as port 1 at 9600,n,8,1 before the mode button is pressed.
        prog.fakes.port.setOpen(true);
        prog.form->session().mode.lastport = 1;
        prog.form->session().mode.band = QStringLiteral("9600,n,8,1");
        prog.form->Option2_MouseUp(1, 0); // machine control
    }

    void end(Line &line, const char *how)
    {
        if (!line.program)
            return;
        note(QStringLiteral("  program %1 %2").arg(line.program->number).arg(QLatin1String(how)));
        // Resetting destroys the form, the files (which drops the program's locks and loses held
        // log text) and the registry.
        line.program.reset();
    }

    // ---- The wire --------------------------------------------------------------------------

    void wire(int lineIndex, const QString &text)
    {
        Line &line = m_lines[size_t(lineIndex)];
        Program &p = *line.program;
        // A kill before the write leaves the switch untouched. With afterWrite, the text is
        // delivered first and Killed follows.
        const bool killing = p.kill.tick(QStringLiteral("port write"));
        if (killing && !p.kill.afterWrite)
            throw Killed{};
        deliverToSwitch(lineIndex, line, p, text);
        if (killing)
            throw Killed{};
    }

    void deliverToSwitch(int lineIndex, Line &line, Program &p, const QString &text)
    {
        Switch &sw = line.sw;
        // Every MAC command, 'm ' or 'M ' then an address, is counted and checked: MAC programming
        // is on, the ledger already holds it as sent, the registry (if any) holds it for this
        // bench, it never went to a switch before, and the switch waits at its boot loader with no
        // unanswered command.
        if (text.startsWith(QStringLiteral("m ")) || text.startsWith(QStringLiteral("M "))) {
            const QString address = text.mid(2).trimmed();
            const QString pairs = macPairs(address);
            ++m_commands;
            note(QStringLiteral("  line %1 wire: %2 (switch %3)")
                     .arg(lineIndex)
                     .arg(text)
                     .arg(sw.id));
            // MAC programming counts as on only when both mac.ctrlc and mode.ctrlb are set.
            if (!p.form->session().mac.ctrlc || !p.form->session().mode.ctrlb)
                fail(QStringLiteral("program %1 wrote %2 while MAC programming was off")
                         .arg(p.number)
                         .arg(address));
            // The ledger is read from the disk, so a record the program only holds in memory does
            // not count.
            if (!ledger(line.folder, QStringLiteral("sent")).count(pairs))
                fail(QStringLiteral("%1 went out before the ledger held it as sent").arg(address));
            if (p.registry) {
                const QString key = macRegistryForm(address);
                const auto it = m_store->entries.constFind(key);
                // The store is keyed by the address in registry form. The entry must exist and
                // name this program's bench.
                if (it == m_store->entries.cend() || it->benchId != p.registry->benchId())
                    fail(QStringLiteral("%1 went out before the registry held it for its bench")
                             .arg(address));
            }
            // m_wire spans every line and folder, so the same address sent on two benches is a
            // violation too.
            if (const auto it = m_wire.find(pairs); it != m_wire.end())
                fail(QStringLiteral("%1 went on the wire twice: to switch %2, then to switch %3")
                         .arg(address)
                         .arg(it->second)
                         .arg(sw.id));
            else
                m_wire[pairs] = sw.id;
            m_folders[size_t(line.folder)].sent.insert(pairs);
            if (sw.state != Switch::State::BootLoader || (!sw.command.isEmpty() && !sw.answered))
                fail(QStringLiteral("%1 went to switch %2, which was not waiting at its boot "
                                    "loader prompt")
                         .arg(address)
                         .arg(sw.id));
            // Only a switch at its boot loader takes the command. It then waits for a line end and
            // an Answer.
            if (sw.state == Switch::State::BootLoader) {
                sw.command = text;
                sw.complete = false;
                sw.answered = false;
            }
            return;
        }
        if (text == QStringLiteral("\x02")) {
            // Ctrl+B counts only while the banner is up.
            if (sw.state == Switch::State::Banner)
                sw.ctrlB = true;
            return;
        }
        // Any text with a CR or LF completes a pending command, so answerCommand may reply to it.
        if ((text.contains(u'\r') || text.contains(u'\n')) && !sw.command.isEmpty())
            sw.complete = true;
    }

    // What the switch prints reaches the program on the line, when there is one.
    void print(Line &line, const QString &text)
    {
        note(QStringLiteral("  switch %1 prints %2").arg(line.sw.id).arg(fake::visible(text)));
        // Text printed with no program, or with its port closed, is lost.
        if (line.program && line.program->fakes.port.isOpen())
            line.program->fakes.port.receive(text);
    }

    // ---- One step ------------------------------------------------------------------------

    void input(Line &line, const Action &a, const std::function<void(Program &)> &act)
    {
        // With no program there is no input. Queued input waits in the program's event queue until
        // a handler processes events; other input runs at once.
        if (!line.program)
            return;
        Program &p = *line.program;
        if (a.queued)
            p.fakes.events.queue([&p, act] { act(p); });
        else
            act(p);
    }

    void step(const Action &a)
    {
        // a.line is taken modulo the line count, so any line number in a scenario hits some line.
        Line &line = m_lines[size_t(a.line) % m_lines.size()];
        // Registry time advances one second per step.
        m_store->now = m_store->now.addSecs(1);
        // Per-step facts for the log-sync check start fresh.
        m_confirmedHere.clear();
        m_killedAtLogSync = false;
        try {
            act(line, a);
            // Input that came while a handler ran is handled once it returns: what the
            // operator did during this step reaches the program in the next step's handler
            // (in its one pass of events, when it makes one) or after it.
            while (!a.queued && runsHandlers(a.op) && line.program &&
                   line.program->fakes.events.pending())
                line.program->fakes.events.processPendingEvents();
        } catch (const Killed &) {
            // An armed kill is counted, and it counts as a log-sync kill when the killing write
            // was an append to a path under /logs/.
            ++m_kills;
            if (line.program && line.program->kill.at.contains(QStringLiteral("append")) &&
                line.program->kill.at.contains(QStringLiteral("/logs/")))
                m_killedAtLogSync = true;
            note(QStringLiteral("  killed at %1")
                     .arg(line.program ? line.program->kill.at : QString()));
            // The program ends, but the switch and the disk stay as the kill left them.
            end(line, "is killed");
        }
    }

    // Whether the action makes the program on its line run a handler.
    static bool runsHandlers(Op op)
    {
        // These ops touch only the switch, the disk, the registry, the kill point or the list,
        // never the program's handlers, so step() does not pump events after them.
        switch (op) {
        case Op::NextSwitch:
        case Op::ArmKill:
        case Op::DiskFull:
        case Op::DiskFine:
        case Op::RegistryDown:
        case Op::RegistryUp:
        case Op::RegistrySlow:
        case Op::RegistryLosesReply:
        case Op::NewList:
            return false;
        default:
            return true;
        }
    }

    void act(Line &line, const Action &a)
    {
        Switch &sw = line.sw;
        switch (a.op) {
        case Op::Start:
            // The line's index is taken from its place in m_lines.
            start(int(&line - m_lines.data()));
            break;
        case Op::Esc:
            input(line, a, [](Program &p) { fake::press(*p.form, fake::kEsc); });
            break;
        case Op::ModeButton:
            input(line, a, [](Program &p) { p.form->Option2_MouseUp(1, 0); });
            break;
        case Op::WindowClick:
            input(line, a, [](Program &p) { p.form->Form_Click(); });
            break;
        case Op::Close:
            // Close asks first; a program that cancels keeps running.
            if (line.program) {
                int cancel = 0;
                line.program->form->Form_QueryUnload(cancel);
                if (!cancel) {
                    line.program->form->Form_Unload();
                    end(line, "is closed");
                }
            }
            break;
        case Op::Kill:
            if (line.program) {
                // A plain kill ends the program between writes.
                ++m_kills;
                end(line, "is killed");
            }
            break;
        case Op::ArmKill:
            if (line.program) {
                // a is the number of writes let through before the killing one, so 0 kills at the
                // next write. An odd b kills after that write is done.
                line.program->kill.left = a.a;
                line.program->kill.afterWrite = a.b % 2;
            }
            break;
        case Op::NextSwitch:
            // A fresh switch, Off, with the next id, replacing whatever the last one was doing.
            sw = Switch{};
            sw.id = ++m_switches;
            break;
        case Op::PowerOn:
            // Powering on a line that never had a switch brings one in.
            if (sw.id == 0) {
                sw = Switch{};
                sw.id = ++m_switches;
            }
            // Only an Off switch or one in its system restarts. A switch at its banner or boot
            // loader is left as it is.
            if (sw.state == Switch::State::Off || sw.state == Switch::State::System) {
                sw.state = Switch::State::Banner;
                sw.ctrlB = false;
                sw.command.clear();
                print(line, bootText(a.a));
            }
            break;
        case Op::Prompt:
            // Prompt ends the banner, at the boot loader after Ctrl+B and in the system otherwise.
            // Example: with the banner up and no Ctrl+B, the switch prints its login text and
            // becomes System.
            if (sw.state == Switch::State::Banner && sw.ctrlB) {
                sw.state = Switch::State::BootLoader;
                print(line, kPrompt);
            } else if (sw.state == Switch::State::Banner) {
                sw.state = Switch::State::System;
                print(line, QStringLiteral("Loading system...\r\nUsername: "));
            } else if (sw.id != 0 && sw.state == Switch::State::Off && a.a % 4 == 0) {
                // A switch that was left at its boot loader is put on the line.
                sw.state = Switch::State::BootLoader;
                print(line, kPrompt);
            } else if (sw.state == Switch::State::BootLoader && sw.command.isEmpty()) {
                print(line, kPrompt);
            }
            break;
        case Op::Answer:
            answerCommand(line, a);
            break;
        case Op::PowerCycle:
            // A power cycle restarts any switch that is on and drops its pending command, answered
            // or not.
            if (sw.id != 0 && sw.state != Switch::State::Off) {
                sw.state = Switch::State::Banner;
                sw.ctrlB = false;
                sw.command.clear();
                sw.complete = false;
                print(line, bootText(a.a));
            }
            break;
        case Op::Noise:
            // Text of the switch's own, never while a command waits for its answer (a switch
            // that says "OK" then confirms, by the rule of the bench).
            if (sw.id != 0 && sw.state != Switch::State::Off && !(sw.complete && !sw.answered)) {
                static const char *const lines[] = {"POST OK\r\n", "fan speed normal\r\n",
                                                    "System OK\r\n", "\r\n"};
                // a picks one of the four lines. Example: a = 6 prints System OK.
                print(line, QString::fromLatin1(lines[a.a % 4]));
            }
            break;
        case Op::Advance:
            if (line.program)
                line.program->fakes.clock.runFor(fake::ms(a.a));
            break;
        case Op::DiskFull:
            // a % 7 picks a FileKind by its place in the enum. Example: 2 is Ledger.
            diskOf(line.folder).full.insert(FileKind(a.a % 7));
            break;
        case Op::DiskFine:
            // Every kind is cleared at once.
            diskOf(line.folder).full.clear();
            break;
        case Op::RegistryDown:
            // The registry goes down only in layouts that have one; bringing it up is applied in
            // any layout.
            if (m_scenario.layout.registry)
                m_store->takeDown(QStringLiteral("connection refused"));
            break;
        case Op::RegistryUp:
            m_store->bringUp();
            break;
        case Op::RegistrySlow:
            if (line.program && line.program->registry) {
                static const char *const calls[] = {"reserve", "confirm", "connect",
                                                    "claim",   "find",    "unconfirmed"};
                // a % 6 picks the call that fails next with a no-answer message. Example: a = 8
                // makes the next connect fail.
                line.program->registry->failNext(QString::fromLatin1(calls[a.a % 6]),
                                                 QStringLiteral("10 秒内没有回答"));
            }
            break;
        case Op::RegistryLosesReply:
            if (line.program && line.program->registry)
                line.program->registry->loseNextReserveAnswer();
            break;
        case Op::Resume:
            // Starts a program if none runs, then presses Esc only when MAC programming is not on.
            start(int(&line - m_lines.data()));
            if (line.program && !line.program->form->session().mac.ctrlc)
                fake::press(*line.program->form, fake::kEsc);
            break;
        case Op::NewList: {
            // Example: folder 1 with listBase 100, 8 rows and one list so far gives base 2100 for
            // a % 3 == 0, 104 for 1, and 100 for 2.
            const Layout::Folder &layout = m_scenario.layout.folders[size_t(line.folder)];
            FolderTruth &t = m_folders[size_t(line.folder)];
            // A fresh range, one that overlaps the first list, or the first list again.
            const int base = a.a % 3 == 0   ? 1000 * (t.lists + 1) + 100 * line.folder
                             : a.a % 3 == 1 ? layout.listBase + layout.listRows / 2
                                            : layout.listBase;
            // 3 to 8 rows in the folder's own format. An odd b also resets the counter file to 0.
            writeList(line.folder, base, 3 + a.a % 6, layout.format);
            if (a.b % 2)
                diskOf(line.folder).files[path(line.folder, QStringLiteral("macna.txt"))] = "0\r\n";
            // The counter's high-water mark starts over with the new list.
            t.counter = -1;
            break;
        }
        }
    }

    // What a switch prints as it starts: its banner, with boot lines that say "OK" before it
    // (a odd) or on a line of their own after it (a % 4 == 2).
    static QString bootText(int a)
    {
        // Example: a = 1 gives POST OK then the banner, a = 2 gives the banner then DRAM test and
        // OK, and a = 0 gives the banner alone.
        QString text = a % 2 ? QStringLiteral("POST OK\r\n") + kBanner : kBanner;
        if (a % 4 == 2)
            text += QStringLiteral("DRAM test\r\nOK\r\n");
        return text;
    }

    void answerCommand(Line &line, const Action &a)
    {
        Switch &sw = line.sw;
        // Only a complete, unanswered command at the boot loader gets an answer; any other Answer
        // does nothing.
        if (sw.state != Switch::State::BootLoader || sw.command.isEmpty() || !sw.complete ||
            sw.answered)
            return;
        sw.answered = true;
        const QString address = sw.command.mid(2).trimmed();
        const QString echo = sw.command + QStringLiteral("\r\n");
        QString response;
        // a % 4 chooses the reply: 0 reads the address back in colon form, 1 prints OK, 2 rejects
        // it and prompts again, and 3 adds nothing to the echo.
        switch (a.a % 4) {
        case 0: {
            QStringList pairs;
            // Two characters out of every three are taken, so dashes and colons alike become
            // colons. Example: 02-1a-2b-00-01-02 reads back as 02:1a:2b:00:01:02.
            for (int i = 0; i < 18; i += 3)
                pairs << address.mid(i, 2);
            response = QStringLiteral("MAC address: ") + pairs.join(u':') + QStringLiteral("\r\n");
            break;
        }
        case 1:
            response = QStringLiteral("OK\r\n");
            break;
        case 2:
            response = QStringLiteral("Invalid MAC address\r\n") + kPrompt;
            break;
        default:
            break;
        }
        // Cases 0 and 1 count as the switch confirming; cases 2 and 3 do not.
        const bool confirms = a.a % 4 < 2;
        if (confirms) {
            m_confirmed[macPairs(address)] = sw.id;
            // When this program waits on exactly this address, the confirmation is remembered for
            // this step's log-sync check.
            if (line.program && line.program->form->session().mac.macbios &&
                line.program->form->session().mac.macPending.address == address)
                m_confirmedHere = macPairs(address);
        }
        // An odd b prints the echo and the response as two pieces of text, an even b as one, so
        // the program meets both splits.
        if (a.b % 2) {
            print(line, echo);
            if (!response.isEmpty())
                print(line, response);
        } else {
            print(line, echo + response);
        }
    }

    // ---- The invariants after a step ---------------------------------------------------------

    void check(const Action &a)
    {
        for (size_t f = 0; f < m_folders.size(); ++f) {
            const int folder = int(f);
            FolderTruth &t = m_folders[f];
            // Every report line and every confirmation in the ledger: a switch received the
            // address and confirmed it, and the serial number is its row's.
            const auto lines = report(folder);
            for (const auto &[pairs, serial] : lines) {
                // m_confirmed spans every switch, and the serial must be one that some list of
                // this folder held with that address.
                if (!m_confirmed.count(pairs))
                    fail(QStringLiteral(
                             "the report of folder %1 names %2, which no switch confirmed")
                             .arg(folder)
                             .arg(pairs));
                else if (!t.serialsOf[pairs].count(serial))
                    fail(QStringLiteral("the report of folder %1 names %2 with serial %3, which "
                                        "no row of its lists holds with it")
                             .arg(folder)
                             .arg(pairs, serial));
            }
            for (const QString &pairs : ledger(folder, QStringLiteral("confirmed"))) {
                if (!m_confirmed.count(pairs))
                    fail(QStringLiteral("the ledger of folder %1 holds %2 as confirmed; no switch "
                                        "confirmed it")
                             .arg(folder)
                             .arg(pairs));
            }
            // The counter never goes back while the list stays.
            const QString counterText = fileText(folder, QStringLiteral("macna.txt")).trimmed();
            bool ok = false;
            const double counter = counterText.toDouble(&ok);
            // A missing or unreadable counter is skipped and leaves the mark as it was. Example: 5
            // then 3 fails, while 0 after NewList's reset to -1 passes.
            if (ok) {
                if (counter < t.counter)
                    fail(QStringLiteral("the counter of folder %1 went back from %2 to %3")
                             .arg(folder)
                             .arg(t.counter)
                             .arg(counter));
                t.counter = std::max(t.counter, counter);
            }
        }
        // Report lines are summed over all folders, and the outcome keeps the highest sum seen.
        long long recorded = 0;
        for (size_t f = 0; f < m_folders.size(); ++f)
            recorded += qsizetype(report(int(f)).size());
        m_recorded = std::max(m_recorded, recorded);

        // A kill while a switch's log reached the disk, in the handler that read the
        // switch's confirmation: the switch is on record all the same.
        Line &line = m_lines[size_t(a.line) % m_lines.size()];
        // Applies only when this step's kill came at a log append and a confirmation reached the
        // waiting program in the same step. The ledger on disk must then hold that address as
        // confirmed.
        if (m_killedAtLogSync && !m_confirmedHere.isEmpty() &&
            !ledger(line.folder, QStringLiteral("confirmed")).count(m_confirmedHere))
            fail(QStringLiteral("a kill at the switch log's sync lost the record of %1, which its "
                                "switch confirmed")
                     .arg(m_confirmedHere));

        // MAC programming went on: every send of the folder is settled.
        for (Line &l : m_lines) {
            if (!l.program)
                continue;
            Session &form = l.program->form->session();
            const bool on = form.mac.ctrlc;
            const long long epoch = form.mac.macRunEpoch;
            // Checked when MAC programming is on in a run the last check had not seen. Every
            // address sent from the folder must then be confirmed in the ledger, skipped,
            // reported, or the one the program still waits for.
            if (on && epoch != l.program->lastEpoch) {
                const std::set<QString> confirmed = ledger(l.folder, QStringLiteral("confirmed"));
                const std::set<QString> skipped = skippedRows(l.folder);
                std::set<QString> reported;
                for (const auto &[pairs, serial] : report(l.folder))
                    reported.insert(pairs);
                for (const QString &pairs : m_folders[size_t(l.folder)].sent) {
                    const bool pending =
                        form.mac.macbios && macPairs(form.mac.macPending.address) == pairs;
                    if (!confirmed.count(pairs) && !skipped.count(pairs) &&
                        !reported.count(pairs) && !pending)
                        fail(QStringLiteral("MAC programming went on in folder %1 with %2 sent, "
                                            "neither confirmed nor skipped")
                                 .arg(l.folder)
                                 .arg(pairs));
                }
            }
            // Off is stored as -1, so turning on again within the same epoch is checked again.
            l.program->lastEpoch = on ? epoch : -1;
        }
    }

    const Scenario &m_scenario;
    bool m_traced;
    std::shared_ptr<fake::RegistryStore> m_store;
    std::vector<Disk> m_disks;
    std::vector<FolderTruth> m_folders;
    std::vector<Line> m_lines;
    std::map<QString, int> m_wire;      // pairs -> the switch it went to
    std::map<QString, int> m_confirmed; // pairs -> the switch that confirmed it
    QString m_confirmedHere;            // confirmed in this step to a program waiting for it
    bool m_killedAtLogSync = false;
    // Set by the first fail(); run() stops after the current step.
    std::optional<QString> m_violation;
    size_t m_step = 0;
    int m_programs = 0;
    int m_switches = 0;
    int m_names = 0;
    long long m_commands = 0;
    long long m_recorded = 0;
    long long m_skipped = 0;
    long long m_kills = 0;
    QStringList m_trace;
};

} // namespace

QString describe(const Action &a)
{
    // Indexed by int(a.op), so the order must follow Op's.
    static const char *const names[] = {
        "start",     "esc",           "mode button", "window click",  "close",
        "kill",      "arm kill",      "next switch", "power on",      "prompt",
        "answer",    "power cycle",   "noise",       "advance",       "disk full",
        "disk fine", "registry down", "registry up", "registry slow", "registry loses reply",
        "new list",  "resume"};
    return QStringLiteral("line %1 %2 a=%3 b=%4%5")
        .arg(a.line)
        .arg(QLatin1String(names[int(a.op)]))
        .arg(a.a)
        .arg(a.b)
        .arg(a.queued ? QStringLiteral(" (during the handler)") : QString());
}

Scenario scenarioOf(std::uint64_t seed)
{
    // The same seed always gives the same scenario.
    Random r{seed * 0x2545f4914f6cdd1dULL + 1};
    Scenario s;
    s.seed = seed;
    Layout &layout = s.layout;
    // 1 to 3 PCs, each with one folder.
    const int pcs = 1 + r.below(3);
    // Benches see one another only through the registry: without one, their lists must not
    // overlap, and no folder is a copy of another (nothing could tell them apart).
    layout.registry = r.chance(pcs > 1 ? 75 : 30);
    layout.sameBenchName = r.chance(50);
    for (int pc = 0; pc < pcs; ++pc) {
        Layout::Folder f;
        f.pc = pc;
        // 3 to 12 rows, format 0 to 2, and a counter file nine times in ten.
        f.listRows = 3 + r.below(10);
        f.format = r.below(3);
        f.counterFile = !r.chance(10);
        if (!layout.registry) {
            // Each PC gets its own hundred, and lists stay under 13 rows, so these ranges never
            // overlap.
            f.listBase = 100 * pc;
        } else if (pc > 0 && r.chance(30)) {
            // The same list as PC 0's, given to this bench too by mistake.
            f.listBase = layout.folders[0].listBase;
            f.listRows = layout.folders[0].listRows;
            f.format = layout.folders[0].format;
        } else if (pc > 0 && r.chance(30)) {
            f.copyOf = 0; // the folder of PC 0, copied with its identity
            f.listBase = layout.folders[0].listBase;
            f.listRows = layout.folders[0].listRows;
            f.format = layout.folders[0].format;
        } else if (pc > 0 && r.chance(50)) {
            // The list starts inside PC 0's list, so the two share at least one row.
            f.listBase = layout.folders[0].listBase + r.below(layout.folders[0].listRows);
        } else {
            f.listBase = 100 * pc;
        }
        layout.folders.push_back(f);
        const int lines = r.chance(30) ? 2 : 1; // a second program on the same folder
        for (int l = 0; l < lines; ++l)
            layout.lines.push_back({pc});
    }

    struct Weighted {
        Op op;
        int weight;
    };
    // What goes wrong, between the switches a line programs.
    const Weighted weights[] = {
        {Op::Start, 3},        {Op::Esc, 8},
        {Op::ModeButton, 2},   {Op::WindowClick, 1},
        {Op::Close, 1},        {Op::Kill, 1},
        {Op::ArmKill, 2},      {Op::NextSwitch, 2},
        {Op::PowerOn, 4},      {Op::Prompt, 4},
        {Op::Answer, 4},       {Op::PowerCycle, 2},
        {Op::Noise, 2},        {Op::Advance, 3},
        {Op::DiskFull, 1},     {Op::DiskFine, 3},
        {Op::RegistryDown, 1}, {Op::RegistryUp, 3},
        {Op::RegistrySlow, 1}, {Op::RegistryLosesReply, 1},
        {Op::NewList, 1},
    };
    // The weights sum to 50, so an op is picked with probability weight/50. Example: Esc 8 times
    // in 50.
    int total = 0;
    for (const Weighted &w : weights)
        total += w.weight;
    // 40 to 159 items. A switch item adds four to six actions, so scenario lengths vary widely.
    const int items = 40 + r.below(120);
    const auto add = [&](Op op, int line, int a, int b, bool queued = false) {
        Action action;
        action.op = op;
        action.line = line;
        action.a = a;
        action.b = b;
        action.queued = queued;
        s.actions.push_back(action);
    };
    // The day starts: a program on every line (most of them), MAC programming on.
    for (size_t line = 0; line < layout.lines.size(); ++line) {
        if (r.chance(85))
            add(Op::Resume, int(line), 0, 0);
    }
    for (int i = 0; i < items; ++i) {
        const int line = r.below(int(layout.lines.size()));
        if (r.chance(45)) {
            // One switch of the production run, as it goes when nothing goes wrong.
            if (r.chance(20))
                add(Op::Resume, line, 0, 0);
            add(Op::NextSwitch, line, 0, 0);
            // Most power-ons use a = 0, the plain banner.
            add(Op::PowerOn, line, r.chance(15) ? r.below(1000) : 0, 0);
            // The operator's hand on the keyboard or the mouse as the prompt comes.
            if (r.chance(6))
                add(r.chance(70) ? Op::Esc : Op::ModeButton, line, 0, 0, true);
            add(Op::Prompt, line, r.below(1000), 0);
            // In a switch item, a is 0 (a read-back confirmation) 85 percent of the time and
            // otherwise 1 to 3. b decides whether the echo and the reply are split.
            add(Op::Answer, line, r.chance(85) ? 0 : 1 + r.below(3), r.below(2));
            continue;
        }
        // Each weight is subtracted until pick falls within one. Example: pick 9 passes Start (3),
        // then 6 < 8 chooses Esc.
        int pick = r.below(total);
        Op op = Op::Esc;
        for (const Weighted &w : weights) {
            if (pick < w.weight) {
                op = w.op;
                break;
            }
            pick -= w.weight;
        }
        int a = r.below(1000);
        const int b = r.below(1000);
        // Operands are narrowed by op: an Answer's a is 0 to 3, ArmKill is 0 to 23 writes ahead,
        // and Advance is 100 to 4099 ms.
        if (op == Op::Answer)
            a = r.chance(60) ? 0 : 1 + r.below(3);
        if (op == Op::ArmKill)
            a = r.below(24);
        if (op == Op::Advance)
            a = 100 + r.below(4000);
        // Only operator input can be queued to arrive during a handler.
        const bool queued =
            (op == Op::Esc || op == Op::ModeButton || op == Op::WindowClick) && r.chance(30);
        add(op, line, a, b, queued);
    }
    return s;
}

Outcome run(const Scenario &scenario, bool traced)
{
    // Each run gets a fresh World, so runs share no state and replay identically.
    World world(scenario, traced);
    return world.run();
}

Scenario shrink(const Scenario &failing, int maxRuns)
{
    Scenario best = failing;
    // Cut what follows the failing step, then take away ever smaller chunks while it fails.
    if (const Outcome o = run(best); o.violation)
        best.actions.resize(o.violation->step + 1);
    int runs = 0;
    // Chunk sizes halve from half the actions down to 1, with one pass at each size. maxRuns caps
    // the total number of reruns.
    for (size_t chunk = std::max<size_t>(best.actions.size() / 2, 1); chunk >= 1 && runs < maxRuns;
         chunk /= 2) {
        for (size_t at = 0; at < best.actions.size() && runs < maxRuns;) {
            Scenario trial = best;
            // A chunk is removed at position at. If any violation remains, the trial is kept,
            // trimmed after its new failing step, and the same position is tried again; otherwise
            // the chunk stays and at moves past it.
            trial.actions.erase(trial.actions.begin() + qsizetype(at),
                                trial.actions.begin() +
                                    qsizetype(std::min(at + chunk, trial.actions.size())));
            ++runs;
            const Outcome o = run(trial);
            if (o.violation) {
                trial.actions.resize(o.violation->step + 1);
                best = trial;
            } else {
                at += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return best;
}

} // namespace bt::sim
