/*
 * Time-ordered work drives the switch: powerOn, upgrade, writeMac and the restart paths put
 * lambdas on m_agenda at m_now plus a delay, and advance runs each one when due, with m_now set to
 * that action's own time so text appears at its simulated moment. Terminal bytes come through
 * receive, which advances the clock first, then inputByte, which routes by m_state: only the boot
 * loader, login and CLI states build a line, and the others react to one key or to nothing.
 * Finished lines go to bootLoaderLine or cliLine. Output, MAC records and notices collect in
 * m_out, m_records and m_notices until the driver takes them. powerOff empties the agenda, so
 * actions left over from an earlier power-on never fire.
 */
#include "SwitchModel.h"

#include <QByteArrayList>

#include <algorithm>

namespace switchsim
{

namespace
{

constexpr char CtrlB = 0x02;
constexpr char CtrlE = 0x05;
// Each delay counts from the moment it is scheduled: FlashStartMs and FlashDoneMs both count from
// the upgrade command, so the flood comes 300 ms in and the result 400 ms after the flood.
constexpr qint64 BootSystemMs = 400;
constexpr qint64 FlashStartMs = 300;
constexpr qint64 FlashDoneMs = 700;
constexpr qint64 RestartDelayMs = 200;

// Command words of the CLI, for Tab completion and prefix matching.
struct Word {
    const char *name;
    QList<Word> children;
};

const QList<Word> &cliWords()
{
    // A function-local static is built once, so the pointers that matching hands out and the
    // children lists that completeWord walks stay valid for the life of the program.
    static const QList<Word> words{
        {"configure", {{"terminal", {}}}},
        {"end", {}},
        {"erase", {{"startup-config", {}}}},
        {"exit", {}},
        {"hostname", {}},
        {"interface", {{"ethernet", {}}, {"vlan", {}}}},
        {"ip", {{"address", {}}, {"route", {}}}},
        {"reboot", {}},
        {"show", {{"version", {}}, {"running-config", {}}, {"interface", {}}, {"mac-address", {}}}},
        {"vlan", {}},
    };
    return words;
}

// Returns the words in list order. An empty prefix matches every word, which is how a fresh Tab
// lists a whole level.
QList<const Word *> matching(const QList<Word> &words, const QByteArray &prefix)
{
    QList<const Word *> found;
    for (const Word &w : words) {
        if (QByteArray(w.name).startsWith(prefix))
            found.append(&w);
    }
    return found;
}

// The word a typed prefix stands for: an exact name, or the only name it begins.
const Word *resolve(const QList<Word> &words, const QByteArray &typed)
{
    // An exact name wins even when it also begins longer names. Otherwise a prefix must be unique:
    // at the top level "in" resolves to interface, but "i" matches interface and ip and gives
    // nullptr.
    const QList<const Word *> found = matching(words, typed);
    for (const Word *w : found) {
        if (typed == w->name)
            return w;
    }
    return found.size() == 1 ? found.front() : nullptr;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Builds 50 lines, 2% to 100% in steps of 2, which are printed as a single chunk.
QByteArray flashFlood(const char *what)
{
    QByteArray flood;
    for (int percent = 2; percent <= 100; percent += 2)
        flood += QByteArray("Writing ") + what + " flash: " + QByteArray::number(percent) + "%\r\n";
    return flood;
}

} // namespace

// Only the pairs at offsets 0, 3, 6, 9, 12 and 15 are checked. The separator characters between
// them are never looked at, and text past 17 characters is ignored, so "00-1a-2b-3c-4d-5e" gives
// "00:1a:2b:3c:4d:5e".
QByteArray macColonForm(const QByteArray &mac)
{
    if (mac.size() < 17)
        return {};
    QByteArrayList pairs;
    for (int i = 0; i < 6; ++i) {
        const QByteArray pair = mac.mid(i * 3, 2);
        if (!isHex(pair[0]) || !isHex(pair[1]))
            return {};
        pairs.append(pair);
    }
    return pairs.join(':');
}

// "SN2405000101" gives "SN2405000102". Leading zeros keep the width, so "SN0099" gives "SN0100". A
// carry widens the number, so "SN999" gives "SN1000". A serial with no trailing digits gets "2"
// appended, so "ABC" gives "ABC2".
QByteArray nextSerial(const QByteArray &serial)
{
    qsizetype start = serial.size();
    while (start > 0 && serial[start - 1] >= '0' && serial[start - 1] <= '9')
        --start;
    const QByteArray digits = serial.mid(start);
    if (digits.isEmpty())
        return serial + "2";
    QByteArray counted = QByteArray::number(digits.toULongLong() + 1);
    if (counted.size() < digits.size())
        counted.prepend(QByteArray(digits.size() - counted.size(), '0'));
    return serial.left(start) + counted;
}

SwitchModel::SwitchModel(SwitchConfig config) : m_config(std::move(config))
{
    // This keeps front() valid here and in nextSwitch, even when an empty list was passed in.
    if (m_config.serials.isEmpty())
        m_config.serials.append(QByteArrayLiteral("SN2405000101"));
    m_serial = m_config.serials.front();
}

void SwitchModel::schedule(qint64 delayMs, std::function<void()> action)
{
    // A negative delay is clamped to zero. A multimap keeps equal keys in insertion order, so
    // actions due at the same time run in the order they were scheduled.
    m_agenda.emplace(m_now + std::max<qint64>(0, delayMs), std::move(action));
}

std::optional<qint64> SwitchModel::nextDeadline() const
{
    if (m_agenda.empty())
        return std::nullopt;
    return m_agenda.begin()->first;
}

void SwitchModel::advance(qint64 now)
{
    // The loop reads begin() again after each action, so an action that schedules more work due by
    // `now` has that work run in the same call.
    while (!m_agenda.empty() && m_agenda.begin()->first <= now) {
        auto first = m_agenda.begin();
        // m_now is set to the action's time and not to `now`, so delays scheduled inside the
        // action count from when it was due.
        m_now = first->first;
        std::function<void()> action = std::move(first->second);
        m_agenda.erase(first);
        action();
    }
    // m_now never moves backwards, even if a caller passes an earlier time.
    m_now = std::max(m_now, now);
}

QByteArray SwitchModel::takeOutput()
{
    return std::exchange(m_out, {});
}

QList<MacRecord> SwitchModel::takeRecords()
{
    return std::exchange(m_records, {});
}

QList<QByteArray> SwitchModel::takeNotices()
{
    return std::exchange(m_notices, {});
}

// The hostname, the boot variables, the serial and any output not yet taken survive this. Only the
// line being typed, the pending actions and the login and config state are reset.
void SwitchModel::powerOff()
{
    m_agenda.clear();
    m_state = State::Off;
    m_line.clear();
    m_lastWasTab = false;
    m_configMode = false;
    m_lastConfigAt = -1;
}

void SwitchModel::powerOn(qint64 now)
{
    m_now = std::max(m_now, now);
    // This drops pending actions, so a countdown or restart left over from before cannot fire
    // during the new boot.
    powerOff();
    m_poweredAt = m_now;
    m_state = State::Break;
    line("");
    line("Switch boot loader, release 2.07");
    line("CPU: 800 MHz, memory: 512 MB, flash: 128 MB");
    line("Serial number: " + m_serial);
    line("Software version: " + m_config.version);
    line("");
    print("BIOS BOOTING[Ctrl+B Enter BIOS]...");
    // A countdown over the break window, as a console shows it.
    for (int n = 3; n >= 1; --n) {
        // The product is computed in 64 bits. With breakMs 3000, " 3" prints at 0 ms, " 2" at 1000
        // ms and " 1" at 2000 ms.
        schedule(qint64(m_config.breakMs) * (3 - n) / 3,
                 [this, n] { print(" " + QByteArray::number(n)); });
    }
    // This fires only if Ctrl+B did not come first, because enterBootLoader clears the agenda.
    schedule(m_config.breakMs, [this] { bootSystem(); });
}

void SwitchModel::powerCycle(qint64 now)
{
    m_now = std::max(m_now, now);
    powerOff();
    powerOn(m_now);
}

void SwitchModel::bootSystem()
{
    m_state = State::Booting;
    line("");
    line("Loading the system image...");
    schedule(BootSystemMs, [this] {
        line("System started.");
        showLogin();
    });
}

void SwitchModel::showLogin()
{
    m_state = State::Username;
    m_line.clear();
    m_configMode = false;
    line("");
    print("Username: ");
}

void SwitchModel::enterBootLoader()
{
    m_agenda.clear();
    m_state = State::BootLoader;
    m_line.clear();
    line("");
    line("");
    line("Boot loader menu. Type help for the commands.");
    print(prompt());
}

void SwitchModel::receive(const QByteArray &bytes, qint64 now)
{
    // Due actions run before these bytes are read, so a Ctrl+B that arrives after breakMs finds
    // the switch Booting and is ignored.
    advance(now);
    for (const char c : bytes)
        inputByte(c);
}

void SwitchModel::inputByte(char c)
{
    switch (m_state) {
    case State::Off:
    case State::Booting:
    case State::Upgrading:
    case State::WaitPower:
        return;
    case State::Break:
        if (c == CtrlB)
            enterBootLoader();
        return;
    case State::WaitCtrlE:
        if (c == CtrlE) {
            line("");
            line("Restarting...");
            // Off until the scheduled power-on, so keys typed during RestartDelayMs are dropped.
            m_state = State::Off;
            schedule(RestartDelayMs, [this] { powerOn(m_now); });
        }
        return;
    case State::BootLoader:
    case State::Username:
    case State::Password:
    case State::Cli:
        break;
    }

    // In the Password state characters and erasures are taken into the line but not echoed.
    const bool echo = m_state != State::Password;
    // A double Tab needs two Tabs in a row; any other byte between them resets m_lastWasTab.
    const bool tabTwice = c == '\t' && m_lastWasTab;
    m_lastWasTab = c == '\t';
    if (c == '\r' || c == '\n') {
        // With CR LF the CR ends the line and the LF then finds m_line empty and is dropped; blank
        // lines are dropped the same way and get no new prompt.
        if (m_line.isEmpty())
            return;
        const QByteArray text = std::exchange(m_line, {});
        // Echoes the line end before any answer is printed.
        line("");
        if (m_state == State::BootLoader)
            bootLoaderLine(text);
        else
            cliLine(text);
    } else if (c == '\b' || c == 0x7f) {
        if (m_line.isEmpty())
            return;
        m_line.chop(1);
        if (echo)
            print("\b \b");
    } else if (c == '\t') {
        if (m_state == State::Cli)
            completeWord(tabTwice);
    } else if (static_cast<unsigned char>(c) >= 0x20) {
        m_line += c;
        if (echo)
            print(QByteArray(1, c));
    }
}

void SwitchModel::bootLoaderLine(const QByteArray &text)
{
    // Collapsing the whitespace lets "m   00-1a-…" work. simple.mid(2) below then skips exactly
    // the command letter and one space.
    const QByteArray simple = text.simplified();
    const QByteArrayList words = simple.split(' ');
    const QByteArray command = words.front();
    // Any text after m or M is passed to writeMac, which checks it; a bare "m" falls through to
    // "Unknown command".
    if ((command == "m" || command == "M") && words.size() > 1) {
        writeMac(simple.mid(2));
        return;
    }
    if (simple == "upgrade bios" || simple == "upgrade os") {
        upgrade(simple == "upgrade os");
        return;
    }
    if (simple == "help" || simple == "?") {
        line("  upgrade bios          flash the BIOS image from the file server");
        line("  upgrade os            flash the system image from the file server");
        line("  m <mac>, M <mac>      store the MAC address, e.g. m 00-1a-2b-3c-4d-5e");
        line("  setenv <name> <value> set a boot variable");
        line("  printenv              show the boot variables");
        line("  boot                  start the system");
        line("  reset                 restart the switch");
    } else if (command == "setenv" && words.size() >= 2) {
        const QByteArray value = words.mid(2).join(' ');
        auto it = std::find_if(m_env.begin(), m_env.end(),
                               [&](const auto &entry) { return entry.first == words[1]; });
        if (it != m_env.end())
            it->second = value;
        else
            m_env.append({words[1], value});
    } else if (simple == "printenv") {
        for (const auto &[name, value] : m_env)
            line(name + "=" + value);
    } else if (simple == "boot") {
        // No prompt follows boot or reset, because the state has already left the boot loader.
        bootSystem();
        return;
    } else if (simple == "reset") {
        line("Restarting...");
        m_state = State::Off;
        schedule(RestartDelayMs, [this] { powerOn(m_now); });
        return;
    } else {
        line("Unknown command");
    }
    print(prompt());
}

void SwitchModel::writeMac(const QByteArray &mac)
{
    const QByteArray colon = macColonForm(mac);
    if (colon.isEmpty()) {
        line("Invalid MAC address");
        print(prompt());
        return;
    }
    // The record keeps the address as typed, not the colon form; an invalid address above leaves
    // no record.
    m_records.append({m_serial, mac});
    if (m_config.macConfirmOk)
        line("OK");
    else
        line("MAC address: " + colon);
    if (m_config.nextMs >= 0) {
        // In a production run the operator powers the switch off now; no prompt follows,
        // so the terminal is not asked to program this switch twice.
        schedule(m_config.nextMs, [this] { nextSwitch(); });
    } else {
        print(prompt());
    }
}

void SwitchModel::nextSwitch()
{
    ++m_switchIndex;
    if (m_config.serialsFromList) {
        // Once the index passes the end of the list, the switch turns into a plain counting switch
        // and stays off instead of powering on.
        if (m_switchIndex >= m_config.serials.size()) {
            // The run is over: the operator takes the last switch off the bench. What is
            // powered on next is a plain switch, to go on trying the terminal with.
            const QByteArray last = m_serial;
            m_listDone = true;
            m_config.serialsFromList = false;
            m_config.nextMs = -1;
            // The plain switch continues from the last listed serial, counted up by nextSerial.
            m_serial = nextSerial(last);
            powerOff();
            m_notices.append("the list's last switch (" + last +
                             ") is done: no more switches of the run come by themselves. "
                             "Power-cycle for a plain switch (" +
                             m_serial + "): banner, break-in window, login prompt.");
            return;
        }
        m_serial = m_config.serials[m_switchIndex];
    } else {
        m_serial = nextSerial(m_serial);
    }
    // Powers on at the time the scheduled action fired, with the new serial already in the banner.
    powerOn(m_now);
}

void SwitchModel::upgrade(bool os)
{
    m_state = State::Upgrading;
    line(os ? "Upgrading the system image, please wait..." : "Upgrading the BIOS, please wait...");
    schedule(FlashStartMs, [this, os] { print(flashFlood(os ? "system" : "BIOS")); });
    schedule(FlashDoneMs, [this, os] {
        if (os) {
            // The OS path waits for Ctrl+E in inputByte. The BIOS path waits for a power cycle, or
            // powers on by itself after restartMs when that is set.
            line("System upgrade OK,Please reboot device now");
            line("Ctrl+E to RESTART again.");
            m_state = State::WaitCtrlE;
            return;
        }
        line("BIOS upgrade successfully done!");
        line("Please TURN OFF the power and RESTART again.");
        m_state = State::WaitPower;
        if (m_config.restartMs > 0)
            schedule(m_config.restartMs, [this] { powerOn(m_now); });
    });
}

QByteArray SwitchModel::cliPrompt() const
{
    return m_hostname + (m_configMode ? "(config)#" : "#");
}

// Used after login input so that re-prompting shows whatever the current state asks for.
QByteArray SwitchModel::currentPrompt() const
{
    switch (m_state) {
    case State::Username:
        return "Username: ";
    case State::Password:
        return "Password: ";
    case State::Cli:
        return cliPrompt();
    default:
        return prompt();
    }
}

void SwitchModel::cliLine(const QByteArray &text)
{
    const QByteArray simple = text.simplified();
    // Any username and any password are accepted. Typing "end" at either prompt prints "[OK]" and
    // asks again, leaving the state unchanged.
    if (m_state == State::Username || m_state == State::Password) {
        if (simple == "end") {
            line("[OK]");
        } else if (m_state == State::Username) {
            m_state = State::Password;
            print("Password: ");
            return;
        } else {
            m_state = State::Cli;
            line("");
        }
        print(currentPrompt());
        return;
    }

    const QByteArrayList words = simple.split(' ');
    // Only the first word is lowered before resolving. Sub-words such as words[1] must match in
    // lower case, so "sh ver" works but "sh VER" does not.
    const Word *command = resolve(cliWords(), words.front().toLower());
    const QByteArray name = command ? QByteArray(command->name) : QByteArray();
    if (name == "show") {
        const Word *what = words.size() > 1 ? resolve(command->children, words[1]) : nullptr;
        // "show" alone is incomplete. The interface and mac-address sub-words reach the final
        // branch and print "No entries."
        if (words.size() < 2) {
            line("% Incomplete command.");
        } else if (!what) {
            line("% Unknown command.");
        } else if (QByteArray(what->name) == "version") {
            line("Switch software, Version " + m_config.version);
            line("Serial number: " + m_serial);
            line("Uptime: " + QByteArray::number((m_now - m_poweredAt) / 1000) + " seconds");
        } else if (QByteArray(what->name) == "running-config") {
            line("hostname " + m_hostname);
        } else {
            line("No entries.");
        }
    } else if (name == "end") {
        m_configMode = false;
        m_lastConfigAt = -1;
        line("Building configuration...");
        line("[OK]");
    } else if (name == "erase") {
        line("Saved configuration erased; factory settings at the next start.");
    } else if (name == "exit") {
        // Outside config mode, exit logs out to a new Username prompt without printing a CLI
        // prompt.
        if (!m_configMode) {
            showLogin();
            return;
        }
        m_configMode = false;
    } else if (name == "reboot") {
        line("Restarting...");
        m_state = State::Off;
        schedule(RestartDelayMs, [this] { powerOn(m_now); });
        return;
    } else {
        // Every other line is configuration, accepted as it comes.
        if (name == "configure")
            m_configMode = true;
        else if (name == "hostname" && words.size() > 1)
            m_hostname = words[1];
        // Unknown and ambiguous first words leave `name` empty, so they land here and count as
        // configuration too.
        configLine();
    }
    print(cliPrompt());
}

void SwitchModel::configLine()
{
    if (m_config.configIdleMs <= 0)
        return;
    // This debounces the output. Each configuration line stamps its time, and only the timer whose
    // stamp is still current prints. With configIdleMs 2000 and lines at 0 and 1500 ms, the timer
    // at 2000 sees 1500 and stays quiet; the one at 3500 prints "[OK]".
    m_lastConfigAt = m_now;
    const qint64 at = m_now;
    schedule(m_config.configIdleMs, [this, at] {
        // A logout, a reboot or an `end` in the meantime also silences the timer, because each of
        // these changes the state or resets m_lastConfigAt.
        if (m_state != State::Cli || m_lastConfigAt != at)
            return;
        m_lastConfigAt = -1;
        line("");
        line("[OK]");
        // Reprints the prompt and the half-typed line so that typing can go on where it was.
        print(cliPrompt() + m_line);
    });
}

void SwitchModel::completeWord(bool listChoices)
{
    // After a space, or on an empty line, the next word is completed from an empty prefix.
    // Otherwise the last word is the partial one.
    const bool fresh = m_line.isEmpty() || m_line.endsWith(' ');
    QByteArrayList words = m_line.simplified().split(' ');
    // Splitting an empty line yields one empty word, which would otherwise fail to resolve below.
    if (m_line.simplified().isEmpty())
        words.clear();
    const QByteArray partial = fresh ? QByteArray() : words.takeLast();

    const QList<Word> *level = &cliWords();
    // Earlier words are resolved case-sensitively down the tree; one that does not resolve ends
    // completion silently.
    for (const QByteArray &typed : std::as_const(words)) {
        const Word *w = resolve(*level, typed);
        if (!w)
            return;
        level = &w->children;
    }
    const QList<const Word *> found = matching(*level, partial);
    if (found.isEmpty())
        return;
    // A single match is completed and followed by a space: "sh" becomes "show ".
    if (found.size() == 1) {
        const QByteArray rest = QByteArray(found.front()->name).mid(partial.size()) + " ";
        m_line += rest;
        print(rest);
        return;
    }
    QByteArray common = found.front()->name;
    for (const Word *w : found) {
        const QByteArray name = w->name;
        qsizetype n = 0;
        while (n < common.size() && n < name.size() && common[n] == name[n])
            ++n;
        common.truncate(n);
    }
    // Several matches extend the line only as far as their shared prefix. When that adds nothing,
    // only a second Tab in a row lists them.
    if (common.size() > partial.size()) {
        const QByteArray rest = common.mid(partial.size());
        m_line += rest;
        print(rest);
        return;
    }
    // Only the second Tab in a row lists the choices.
    if (!listChoices)
        return;
    QByteArrayList names;
    for (const Word *w : found)
        names.append(w->name);
    line("");
    line(names.join("  "));
    print(cliPrompt() + m_line);
}

} // namespace switchsim
