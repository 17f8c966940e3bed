/*
 * Plays a parsed ReplayLog as a switch would. run walks the steps in order from m_next. Print
 * steps go GB18030-encoded into m_out, and play decides when the next step is due. A Key or Line
 * step moves to Waiting until receive brings input that follows matches, or until advance sees the
 * wait time pass and calls fail. Power steps hold in WaitPower until powerCycle, or until
 * restartMs passes. State, m_next and m_due are shared by every method, and nextDeadline tells
 * when advance must next be called. The take methods drain the output, MAC records, notices and
 * report.
 */
#include "ReplayModel.h"

#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <algorithm>

namespace switchsim
{

namespace
{

// Any key other than Esc is shown as a control letter, e.g. 0x02 gives 'A' + 1, so "Ctrl+B".
QString keyName(char key)
{
    if (key == 0x1b)
        return QStringLiteral("Esc");
    return QStringLiteral("Ctrl+%1").arg(QChar(u'A' + key - 1));
}

// Control characters below 0x20 are written as two hex digits, so a CR inside a line shows as
// "\x0d".
QString quoted(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return u'"' + out + u'"';
}

// Under a second the value is shown in ms; otherwise in seconds, with one decimal unless the value
// is whole: 1500 gives "1.5 s" and 2000 gives "2 s".
QString seconds(qint64 ms)
{
    if (ms < 1000)
        return QStringLiteral("%1 ms").arg(ms);
    return QString::number(double(ms) / 1000.0, 'f', ms % 1000 == 0 ? 0 : 1) + QStringLiteral(" s");
}

} // namespace

// The serial number is taken from the first Print step that shows one, and it goes into every MAC
// record this model makes.
ReplayModel::ReplayModel(ReplayLog log, ReplayConfig config)
    : m_log(std::move(log)), m_config(std::move(config))
{
    // Matches "Serial Number: X", "serial no.: X" or "Serial#: X", with an ASCII or full-width
    // colon; the value is cut at the first character outside word characters, ".", "/" and "-".
    static const QRegularExpression serialLine(
        QStringLiteral(R"([Ss]erial\s*(?:[Nn]umber|[Nn]o\.?|#)?\s*[:：]\s*([\w./-]+))"));
    for (const ReplayStep &s : std::as_const(m_log.steps)) {
        const QRegularExpressionMatch m = serialLine.match(s.text);
        if (s.kind == ReplayStep::Kind::Print && m.hasMatch()) {
            m_serial = m.captured(1);
            break;
        }
    }
    m_summary = QStringLiteral("not started: the replayed switch is off until it is powered on");
}

void ReplayModel::note(const QString &text)
{
    m_notices.append(text.toUtf8());
}

// Each power-on starts the log again from its first step and clears the run's input, MAC
// substitution, passes and failure. m_now never moves back. run is called at once, so the Print
// steps due now are output before this returns.
void ReplayModel::powerOn(qint64 now)
{
    m_now = std::max(m_now, now);
    ++m_runs;
    m_state = State::Playing;
    m_next = 0;
    m_due = m_now;
    m_lastStamp.reset();
    m_input.clear();
    m_partial.clear();
    m_afterCr = false;
    m_recordedMac.clear();
    m_sentMac.clear();
    m_passes.clear();
    m_failure.clear();
    m_summary = QStringLiteral("playing");
    note(QStringLiteral("replay %1 of %2").arg(m_runs).arg(described()));
    publish();
    run(m_now);
}

// Only a switch waiting at a Power step goes on from where it is. In every other state, even while
// playing, a power cycle starts the log over.
void ReplayModel::powerCycle(qint64 now)
{
    if (m_state != State::WaitPower) {
        powerOn(now);
        return;
    }
    m_now = std::max(m_now, now);
    restarted(m_now);
}

// Expects m_next at the Power step that set WaitPower. Logs how long the power cycle took, skips
// that step and plays on from now.
void ReplayModel::restarted(qint64 now)
{
    const ReplayStep &step = m_log.steps[m_next];
    m_passes.append(QStringLiteral("--      line %1: power-cycled after %2 (%3)")
                        .arg(step.line)
                        .arg(quoted(step.prompt), seconds(now - m_waitFrom)));
    m_state = State::Playing;
    ++m_next;
    m_due = now;
    publish();
    run(now);
}

// Advancing first settles the timeouts and timed steps that were due before these bytes, so late
// input cannot satisfy a wait that already expired.
void ReplayModel::receive(const QByteArray &bytes, qint64 now)
{
    advance(now);
    if (m_state == State::Off || m_state == State::Failed)
        return;
    takeInput(bytes);
    // After the log has passed, input is no longer compared: lines and keys are only noted, then
    // dropped.
    if (m_state == State::Passed) {
        for (const Sent &s : std::as_const(m_input)) {
            if (s.isKey || !s.text.isEmpty())
                note(QStringLiteral("after the end of the log the terminal sent %1").arg(shown(s)));
        }
        m_input.clear();
        return;
    }
    if (m_state == State::Waiting && tryWait(m_now))
        run(m_now);
}

// Cuts the bytes into Sent entries. CR, LF or CR LF closes the partial line, which is decoded as
// GB18030. Backspace and DEL remove the last byte. Every other control character except tab
// becomes a key. m_afterCr lives across calls, so a CR LF split between two receives still ends
// only one line.
void ReplayModel::takeInput(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // A LF right after a CR is the end of the same line.
        if (c == '\n' && std::exchange(m_afterCr, false))
            continue;
        m_afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            m_input.append({false, 0, QStringDecoder("GB18030").decode(m_partial)});
            m_partial.clear();
        } else if (c == '\b' || c == 0x7f) {
            m_partial.chop(1);
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            m_input.append({true, c, QString()});
        } else {
            m_partial += c;
        }
    }
}

// Handles each event whose due time has come, one after another, using that event's own due time
// rather than now so that chained events keep their spacing.
void ReplayModel::advance(qint64 now)
{
    m_now = std::max(m_now, now);
    while (m_due <= m_now) {
        if (m_state == State::Waiting) {
            // The time limit: whatever came is still compared first.
            if (tryWait(m_due))
                continue;
            // tryWait may have failed on wrong input, and then the failure it reported stands.
            if (m_state != State::Waiting)
                return;
            QString came = QStringLiteral("nothing within %1").arg(seconds(m_config.waitMs));
            if (!m_partial.isEmpty())
                came += QStringLiteral(" (only %1, without a line end)")
                            .arg(quoted(QStringDecoder("GB18030").decode(m_partial)));
            if (!m_ignoredKeys.isEmpty())
                came += QStringLiteral("; keys not waited for: %1")
                            .arg(m_ignoredKeys.join(QStringLiteral(", ")));
            fail(m_log.steps[m_next], came, m_due);
            return;
        }
        if (m_state == State::WaitPower && m_config.restartMs > 0) {
            restarted(m_due);
            continue;
        }
        if (m_state == State::Passed && m_config.nextMs >= 0) {
            powerOn(m_due);
            continue;
        }
        if (m_state != State::Playing)
            return;
        run(m_now);
    }
}

// A due time is given only in the states where advance acts on it. Off, Failed, WaitPower with
// restartMs 0 and Passed with a negative nextMs wait for a call from outside.
std::optional<qint64> ReplayModel::nextDeadline() const
{
    if (m_state == State::Playing || m_state == State::Waiting ||
        (m_state == State::WaitPower && m_config.restartMs > 0) ||
        (m_state == State::Passed && m_config.nextMs >= 0))
        return m_due;
    return std::nullopt;
}

// Print steps are played back to back while they are due. Reaching the end of the steps finishes
// the run.
void ReplayModel::run(qint64 now)
{
    while (m_state == State::Playing && m_due <= now) {
        if (m_next >= m_log.steps.size()) {
            finish(m_due);
            return;
        }
        const ReplayStep &step = m_log.steps[m_next];
        if (step.kind == ReplayStep::Kind::Print) {
            play(step, m_due);
            ++m_next;
            continue;
        }
        if (step.kind == ReplayStep::Kind::Power) {
            m_state = State::WaitPower;
            m_waitFrom = m_due;
            // With restartMs 0 this due time is never acted on, since advance and nextDeadline
            // ignore WaitPower then.
            m_due += m_config.restartMs;
            note(QStringLiteral("line %1: the recorded switch was power-cycled here: %2")
                     .arg(step.line)
                     .arg(m_config.restartMs > 0
                              ? QStringLiteral("it powers on by itself in %1 ms")
                                    .arg(m_config.restartMs)
                              : QStringLiteral("power it on again (power, SIGUSR1)")));
            return;
        }
        // A Key or Line step: the wait ends waitMs after it began. Input already queued is tried
        // at once, and if it passes the loop goes on.
        m_state = State::Waiting;
        m_waitFrom = m_due;
        m_ignoredKeys.clear();
        const qint64 from = m_due;
        m_due = from + m_config.waitMs;
        if (!tryWait(from))
            return;
    }
}

// Once a MAC command has been followed, the recorded address is printed as the sent one, because
// substitution happens before encoding.
void ReplayModel::play(const ReplayStep &step, qint64 at)
{
    m_out += bt::encodeGb18030(substituted(step.text));
    if (step.stampMs)
        m_lastStamp = std::pair{*step.stampMs, at};
    // When the next step comes: at once within a line of the log; the next line after the
    // line pause, or as far after the last stamped line as the stamps say.
    if (m_next + 1 >= m_log.steps.size())
        return;
    const ReplayStep &next = m_log.steps[m_next + 1];
    if (!next.newLine) {
        m_due = at;
        return;
    }
    // Example: lineMs 50, last stamp 1000 ms played at 10000, next stamp 4000 ms, maxPauseMs 2000.
    // The pause is clamp(3000, 0, 2000) = 2000, so due = max(10050, 12000) = 12000.
    m_due = at + m_config.lineMs;
    if (next.stampMs && m_lastStamp) {
        const qint64 pause =
            std::clamp<qint64>(*next.stampMs - m_lastStamp->first, 0, m_config.maxPauseMs);
        m_due = std::max(m_due, m_lastStamp->second + pause);
    }
}

// A Key step needs the same key code. A Line step with empty text takes any line, even an empty
// one. Otherwise the trimmed texts must be equal, except that a recorded MAC address may be any
// address.
bool ReplayModel::follows(const ReplayStep &step, const Sent &sent)
{
    if (step.kind == ReplayStep::Kind::Key)
        return sent.isKey && sent.key == step.key;
    if (sent.isKey)
        return false;
    if (step.text.isEmpty())
        return true;
    const QString want = step.text.trimmed();
    const QString got = sent.text.trimmed();
    const QRegularExpressionMatch mac = macAddressPattern().match(want);
    if (!mac.hasMatch())
        return got == want;
    // A MAC command: the same words around any address.
    const QString before = want.left(mac.capturedStart());
    const QString after = want.mid(mac.capturedEnd());
    // The size check keeps before and after from overlapping in got; otherwise a short line could
    // start with one and end with the other.
    if (!got.startsWith(before) || !got.endsWith(after) ||
        got.size() < before.size() + after.size())
        return false;
    // Example: want "set mac 00-11-22-33-44-55" and got "set mac AA:BB:CC:DD:EE:FF" give address
    // "AA:BB:CC:DD:EE:FF". It must be a whole address with nothing else around it.
    const QString address = got.mid(before.size(), got.size() - before.size() - after.size());
    const QRegularExpressionMatch sentMac = macAddressPattern().match(address);
    if (!sentMac.hasMatch() || sentMac.capturedLength() != address.size())
        return false;
    m_recordedMac = macDigits(mac.captured(0));
    m_sentMac = macDigits(address);
    m_records.append({m_serial.toUtf8(), address.toUtf8()});
    return true;
}

// Returns true only when the wait passed, which tells run to go on playing. A mismatch has already
// called fail by the time false comes back.
bool ReplayModel::tryWait(qint64 now)
{
    if (m_state != State::Waiting)
        return false;
    const ReplayStep &step = m_log.steps[m_next];
    // A switch ignores the keys it does not wait for (the operator's Esc that starts MAC
    // programming reaches it too), and empty lines unless it waits for any line.
    while (!m_input.isEmpty()) {
        const Sent &head = m_input.front();
        if (head.isKey && !(step.kind == ReplayStep::Kind::Key && head.key == step.key))
            m_ignoredKeys.append(keyName(head.key));
        else if (head.isKey || !head.text.isEmpty() ||
                 (step.kind == ReplayStep::Kind::Line && step.text.isEmpty()))
            break;
        m_input.removeFirst();
    }
    if (m_input.isEmpty())
        return false;
    // Only the first entry left after the skipping decides; later queued entries wait for the
    // steps after this one.
    const Sent sent = m_input.takeFirst();
    if (!follows(step, sent)) {
        fail(step, shown(sent), now);
        return false;
    }
    QString entry = QStringLiteral("ok      line %1: %2").arg(step.line).arg(expected(step));
    if (step.kind == ReplayStep::Kind::Line && !step.text.isEmpty() &&
        sent.text.trimmed() != step.text.trimmed())
        entry += QStringLiteral(", came %1").arg(quoted(sent.text));
    if (!m_ignoredKeys.isEmpty())
        entry += QStringLiteral("; keys not waited for: %1").arg(m_ignoredKeys.join(u", "));
    // Only the text is echoed: the log's next step is the recorded line end, which supplies CR LF.
    m_passes.append(entry + QStringLiteral(" (%1)").arg(seconds(now - m_waitFrom)));
    // A switch echoes what it was sent (a password it does not, nor a key).
    if (step.kind == ReplayStep::Kind::Line && !step.text.isEmpty())
        m_out += bt::encodeGb18030(sent.text);
    m_state = State::Playing;
    ++m_next;
    m_due = now;
    publish();
    return true;
}

QString ReplayModel::expected(const ReplayStep &step) const
{
    if (step.kind == ReplayStep::Kind::Key)
        return QStringLiteral("%1 after %2").arg(keyName(step.key), quoted(step.prompt));
    if (step.text.isEmpty())
        return QStringLiteral("a line (not echoed) at %1").arg(quoted(step.prompt));
    QString what = QStringLiteral("%1 at %2").arg(quoted(step.text), quoted(step.prompt));
    if (macAddressPattern().match(step.text).hasMatch())
        what += QStringLiteral(" (any MAC address in place of the recorded one)");
    return what;
}

QString ReplayModel::shown(const Sent &sent)
{
    if (sent.isKey)
        return keyName(sent.key);
    return sent.text.isEmpty() ? QStringLiteral("an empty line") : quoted(sent.text);
}

// The failure block and the summary are also sent as notices, one line each. In Failed, receive
// drops input and no deadline is given until powerOn.
void ReplayModel::fail(const ReplayStep &step, const QString &came, qint64 now)
{
    m_now = std::max(m_now, now);
    m_state = State::Failed;
    const QString logLine =
        step.kind == ReplayStep::Kind::Key ? step.prompt : step.prompt + step.text;
    m_failure = QStringLiteral("FAILED  line %1 of %2\n"
                               "        expected: %3\n"
                               "        came:     %4\n"
                               "        log line %1: %5\n")
                    .arg(step.line)
                    .arg(m_config.logName, expected(step), came, logLine);
    m_summary = QStringLiteral("FAILED: the terminal stopped following at line %1 of %2 (%3 of "
                               "%4 waits followed); the switch stays silent until it is powered "
                               "on again")
                    .arg(step.line)
                    .arg(m_config.logName)
                    .arg(m_passes.size())
                    .arg(m_log.waits());
    for (const QString &l : m_failure.split(u'\n', Qt::SkipEmptyParts))
        note(l);
    note(m_summary);
    publish();
}

// A negative nextMs counts as 0 here, but then neither advance nor nextDeadline restarts the run.
void ReplayModel::finish(qint64 now)
{
    m_state = State::Passed;
    m_due = now + std::max(0, m_config.nextMs);
    m_summary = QStringLiteral("PASSED: the terminal followed all %1 waits of %2")
                    .arg(m_log.waits())
                    .arg(m_config.logName);
    note(m_summary);
    publish();
}

// Acts only while a run is in progress. The index is clamped so that m_next at the end of the
// steps still names the last step.
void ReplayModel::stop(qint64 now)
{
    m_now = std::max(m_now, now);
    if ((m_state != State::Playing && m_state != State::Waiting && m_state != State::WaitPower) ||
        m_log.steps.isEmpty())
        return;
    const ReplayStep &step = m_log.steps[std::min(m_next, m_log.steps.size() - 1)];
    m_summary =
        QStringLiteral("NOT FINISHED: the replay was stopped at line %1 of %2 (%3 of %4 "
                       "waits followed)%5")
            .arg(step.line)
            .arg(m_config.logName)
            .arg(m_passes.size())
            .arg(m_log.waits())
            .arg(m_state == State::Waiting ? QStringLiteral(", waiting for ") + expected(step)
                                           : QString());
    m_state = State::Off;
    note(m_summary);
    publish();
}

// Only addresses whose digits equal the recorded MAC are replaced, each in its own separator and
// case. For example, recorded 001122334455 and sent aabbccddeeff turn "00-11-22-33-44-55" into
// "aa-bb-cc-dd-ee-ff".
QString ReplayModel::substituted(const QString &text) const
{
    if (m_recordedMac.isEmpty())
        return text;
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = macAddressPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (macDigits(m.captured(0)) != m_recordedMac)
            continue;
        out += QStringView(text).mid(done, m.capturedStart() - done);
        out += macLike(m_sentMac, m.captured(0));
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out;
}

QString ReplayModel::described() const
{
    QString out = QStringLiteral("%1 (%2, %3 line ends, %4 lines, %5 waits for the terminal, ")
                      .arg(m_config.logName, m_log.encoding, m_log.lineEnds)
                      .arg(m_log.lines)
                      .arg(m_log.waits());
    out += m_log.stamps > 0
               ? QStringLiteral("%1 time stamps pace it").arg(m_log.stamps)
               : QStringLiteral("no time stamps: a line every %1 ms").arg(m_config.lineMs);
    if (m_log.pagesSkipped > 0)
        out += QStringLiteral(", %1 repeated capture pages played once").arg(m_log.pagesSkipped);
    return out + u')';
}

// The report lists passes in order, then any failure block, then the result line.
QString ReplayModel::report() const
{
    QString out = QStringLiteral("replay of %1\n").arg(described());
    for (const QString &p : m_passes)
        out += p + u'\n';
    out += m_failure;
    out += QStringLiteral("result: ") + m_summary + u'\n';
    return out;
}

// Marks the report as changed so that takeResult hands it out once.
void ReplayModel::publish()
{
    m_resultChanged = true;
}

// Each take method returns what has gathered since the last call and leaves it empty.
QByteArray ReplayModel::takeOutput()
{
    return std::exchange(m_out, {});
}

QList<MacRecord> ReplayModel::takeRecords()
{
    return std::exchange(m_records, {});
}

QList<QByteArray> ReplayModel::takeNotices()
{
    return std::exchange(m_notices, {});
}

// Yields nothing unless publish ran since the last call, so an unchanged report is not sent twice.
std::optional<QByteArray> ReplayModel::takeResult()
{
    if (!std::exchange(m_resultChanged, false))
        return std::nullopt;
    return report().toUtf8();
}

} // namespace switchsim
