#pragma once
// The behaviour of one simulated network switch on its console port, without any I/O.
// The driver (PtyDriver) feeds it the bytes the terminal wrote and the current time in
// milliseconds, runs `advance` when `nextDeadline` is due, and carries `takeOutput` to the
// pseudo-terminal and `takeRecords` to the record file. Time is whatever the caller says it
// is, so tests run a whole boot on a virtual clock.
//
// Life of a switch: power-on prints a banner and "BIOS BOOTING[Ctrl+B Enter BIOS]...", then
// waits `breakMs` for Ctrl+B. Ctrl+B enters the boot loader (prompt "[Boot]: "), which runs
// `upgrade bios`, `upgrade os` and the MAC command `m <mac>`. Without Ctrl+B the system
// boots to "Username: ", "Password: " and a CLI prompt ending in "#". A line ends at CR or
// at LF; empty lines are ignored. Apart from the device texts "System upgrade OK,..." and
// "[OK]" (and "OK" with `macConfirmOk`), nothing printed contains "OK": the terminal reads
// "OK" anywhere as a confirmed MAC address.

#include "ConsoleModel.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <map>
#include <optional>

namespace switchsim
{

struct SwitchConfig {
    QByteArray version = "5.1.8";
    int breakMs = 3000;
    // Automatic power-on after "Please TURN OFF the power..."; 0 (as a real switch) waits
    // for a power cycle.
    int restartMs = 0;
    // Answer a MAC command with "OK" instead of the stored address.
    bool macConfirmOk = false;
    // Serial numbers of the switches of a run, in order. With `serialsFromList` false the
    // first one is followed by numbers counted up from it.
    QList<QByteArray> serials{QByteArrayLiteral("SN2405000101")};
    bool serialsFromList = false;
    // Become the next switch this long after a MAC address was written; negative: never.
    // After the last serial of a list the switch stays off until it is power-cycled, and is
    // then a plain switch (the serial counted up, no next switch by itself).
    int nextMs = -1;
    // "[OK]" this long after the last configuration line; 0: only on `end`.
    int configIdleMs = 2000;
};

class SwitchModel : public ConsoleModel
{
public:
    enum class State {
        Off,
        Break,      // "BIOS BOOTING..." shown, waiting for Ctrl+B
        Booting,    // loading the system, heading for the login prompt
        BootLoader, // "[Boot]: "
        Upgrading,  // flashing; input is ignored
        WaitPower,  // BIOS done: waiting for a power cycle
        WaitCtrlE,  // OS done: waiting for Ctrl+E
        Username,
        Password,
        Cli,
    };

    explicit SwitchModel(SwitchConfig config);

    void powerOn(qint64 now) override;
    void powerCycle(qint64 now) override;
    void receive(const QByteArray &bytes, qint64 now) override;
    void advance(qint64 now) override;
    std::optional<qint64> nextDeadline() const override;

    QByteArray takeOutput() override;
    QList<MacRecord> takeRecords() override;
    QList<QByteArray> takeNotices() override;

    State state() const { return m_state; }
    QByteArray serial() const { return m_serial; }
    // True once the switches of a serial list are all done.
    bool listDone() const { return m_listDone; }

    static QByteArray prompt() { return QByteArrayLiteral("[Boot]: "); }

private:
    void schedule(qint64 delayMs, std::function<void()> action);
    void powerOff();
    void print(const QByteArray &text) { m_out += text; }
    void line(const QByteArray &text) { m_out += text + "\r\n"; }
    void enterBootLoader();
    void bootSystem();
    void showLogin();
    void inputByte(char c);
    void bootLoaderLine(const QByteArray &text);
    void cliLine(const QByteArray &text);
    void writeMac(const QByteArray &mac);
    void upgrade(bool os);
    void configLine();
    void completeWord(bool listChoices);
    void nextSwitch();
    QByteArray cliPrompt() const;
    QByteArray currentPrompt() const;

    SwitchConfig m_config;
    State m_state = State::Off;
    qint64 m_now = 0;
    qint64 m_poweredAt = 0;
    std::multimap<qint64, std::function<void()>> m_agenda;
    QByteArray m_out;
    QList<MacRecord> m_records;

    QByteArray m_serial;
    int m_switchIndex = 0;
    bool m_listDone = false;
    QList<QByteArray> m_notices;

    QByteArray m_line;
    bool m_lastWasTab = false;
    QByteArray m_hostname = "Switch";
    bool m_configMode = false;
    qint64 m_lastConfigAt = -1;
    QList<std::pair<QByteArray, QByteArray>> m_env;
};

// "aa-bb-cc-dd-ee-ff" (any single separators, at least 17 characters) in colon form with
// the case kept; empty when the text is no MAC address.
QByteArray macColonForm(const QByteArray &mac);
// The serial number that follows `serial`: its trailing digits counted up, width kept.
QByteArray nextSerial(const QByteArray &serial);

} // namespace switchsim
