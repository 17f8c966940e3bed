#pragma once
// A recorded console log (ReplayLog) played as a switch: it prints what the recorded switch
// printed and, at each point where that switch waited for the terminal, waits until the
// terminal sends what it sent then, for at most `waitMs`. What the terminal sends is compared
// the way a test runner compares: the first difference (another line, a line missing, a
// line in another order, a line where a key was due, nothing in time) ends the replay with a
// report of what was expected, what came and where in the log; the switch then stays silent.
// Keys the switch does not wait for are ignored, as a switch ignores them (a report of
// nothing in time names them), and so are empty lines, unless it waits for any line.
//
// A MAC command is followed with any address: the address the terminal sends takes the
// place of the recorded one from then on, written the way the log writes it (the echo
// shows what was sent; a confirmation "MAC address: 00:1a:…" keeps its form, an "OK" stays).
//
// Pacing: a line of the log at a time, `lineMs` apart; where the log has time stamps, text
// comes as far apart as the stamps say (a pause longer than `maxPauseMs` is shortened).
// The switch is off until it is powered on; each power-on plays the log from its start. Where
// the recorded switch waited for a power cycle, the replay waits for one (or goes on by itself
// after `restartMs`). With `nextMs` set, a log played through starts again that long after
// (the next switch of a run).

#include "ConsoleModel.h"
#include "ReplayLog.h"

#include <QString>

namespace switchsim
{

struct ReplayConfig {
    QString logName; // for the report
    int lineMs = 20;
    int waitMs = 30000;
    int maxPauseMs = 30000;
    int nextMs = -1;
    int restartMs = 0; // 0: wait for a power cycle where the recorded switch did
};

class ReplayModel : public ConsoleModel
{
public:
    enum class State { Off, Playing, Waiting, WaitPower, Passed, Failed };

    ReplayModel(ReplayLog log, ReplayConfig config);

    void powerOn(qint64 now) override;
    void powerCycle(qint64 now) override;
    void receive(const QByteArray &bytes, qint64 now) override;
    void advance(qint64 now) override;
    std::optional<qint64> nextDeadline() const override;

    QByteArray takeOutput() override;
    QList<MacRecord> takeRecords() override;
    QList<QByteArray> takeNotices() override;
    std::optional<QByteArray> takeResult() override;
    void stop(qint64 now) override;

    State state() const { return m_state; }
    // The report as it stands (what the result file holds).
    QString report() const;
    // The log as the replay reads it: its encoding, line ends, lines, waits and pacing.
    QString described() const;

private:
    // What the terminal sent: a control key, or a line (without its line end).
    struct Sent {
        bool isKey = false;
        char key = 0;
        QString text;
    };

    void run(qint64 now);
    void restarted(qint64 now);
    void play(const ReplayStep &step, qint64 now);
    bool tryWait(qint64 now);
    bool follows(const ReplayStep &step, const Sent &sent);
    void fail(const ReplayStep &step, const QString &came, qint64 now);
    void finish(qint64 now);
    void takeInput(const QByteArray &bytes);
    QString substituted(const QString &text) const;
    void publish();
    QString expected(const ReplayStep &step) const;
    static QString shown(const Sent &sent);
    void note(const QString &text);

    ReplayLog m_log;
    ReplayConfig m_config;
    State m_state = State::Off;
    qsizetype m_next = 0;
    qint64 m_due = 0;
    qint64 m_now = 0;
    qint64 m_waitFrom = 0;
    // The last stamped line played: its stamp and when it was played.
    std::optional<std::pair<qint64, qint64>> m_lastStamp;
    QByteArray m_out;
    QList<MacRecord> m_records;
    QList<QByteArray> m_notices;
    QList<Sent> m_input;
    QByteArray m_partial;
    bool m_afterCr = false;
    // The recorded address (its digits) and the one the terminal sent in its place.
    QString m_recordedMac;
    QString m_sentMac;
    QString m_serial;
    QStringList m_passes;
    QStringList m_ignoredKeys; // while the switch waits

    QString m_failure;
    QString m_summary;
    bool m_resultChanged = false;
    int m_runs = 0;
};

} // namespace switchsim
