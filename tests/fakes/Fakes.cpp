/*
 * Implements the recording fakes that a test drives in place of the clock, timers, serial port,
 * controls, drawing surface, dialogs and event loop. Most actions add a line to the shared
 * journal, and visible makes control characters readable there, so a test can compare the order of
 * events. The clock stamps the journal with its time whenever that time moves. runFor fires
 * enabled timers in order of their due times, the port records each write with the clock's time
 * and passes it to hooks, dialogs answer from queued answers, and the event loop runs one pass
 * over what was queued before it.
 */
#include "Fakes.h"

#include <QFile>

#include <algorithm>

namespace bt::fake
{

// For example, "a\r\n" followed by the character 1 becomes "a<CR><LF><01>". Other characters below
// 32 are shown as two hex digits, and characters from 32 up are kept as they are.
QString visible(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("<CR>");
        else if (u == u'\n')
            out += QStringLiteral("<LF>");
        else if (u == u'\t')
            out += QStringLiteral("<TAB>");
        else if (u < 32)
            out += QStringLiteral("<%1>").arg(int(u), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// ---- Clock and timers ---------------------------------------------------------------------

void FakeClock::sleepUntil(Duration deadline)
{
    // Never moves time back: a past deadline does nothing, and m_slept grows only by the time
    // actually waited.
    if (deadline > m_now) {
        m_slept += deadline - m_now;
        m_now = deadline;
        m_journal.setTime(m_now);
    }
}

void FakeClock::advance(Duration d)
{
    m_now += d;
    m_journal.setTime(m_now);
}

void FakeClock::runFor(Duration d)
{
    // Each round fires the enabled timer that is due earliest within the deadline; a tie goes to
    // the timer found first. For example, from 0 with a 100 ms timer due at 100, runFor(250) fires
    // it at 100 and 200, its next due time 300 is past the end, and the clock stops at 250.
    const Duration end = m_now + d;
    for (;;) {
        FakeTimer *next = nullptr;
        for (FakeTimer *t : m_timers) {
            if (t->isEnabled() && t->due() <= end && (!next || t->due() < next->due()))
                next = t;
        }
        if (!next)
            break;
        // A timer that is already overdue fires at the current time without moving the clock back.
        if (next->due() > m_now) {
            m_now = next->due();
            m_journal.setTime(m_now);
        }
        next->fire();
    }
    if (end > m_now) {
        m_now = end;
        m_journal.setTime(m_now);
    }
}

FakeTimer::FakeTimer(const QString &name, FakeClock &clock, Journal &j)
    : m_name(name), m_clock(clock), m_journal(j)
{
    clock.addTimer(this);
}

void FakeTimer::setEnabled(bool on)
{
    // Only enabling a stopped timer schedules it, one interval from now. Enabling a running timer
    // keeps its due time, and only actual changes are journaled.
    if (on && !m_enabled)
        m_due = m_clock.now() + ms(m_interval);
    if (on != m_enabled)
        m_journal.add(QStringLiteral("%1.Enabled=%2").arg(m_name, on ? u"True" : u"False"));
    m_enabled = on;
}

void FakeTimer::fire()
{
    ++m_ticks;
    // The next tick is due one interval after this one, as with a running window timer;
    // a handler that disables the timer stops it.
    m_due += ms(m_interval > 0 ? m_interval : 1);
    // If the clock ran past several ticks, the next tick is due one interval from now instead of
    // catching up in a burst. With a 100 ms interval, a due time of 100 and now at 350, the next
    // tick is due at 450, not 200. Each tick moves the due time forward by at least 1 ms, which
    // lets runFor's loop end.
    if (m_due <= m_clock.now())
        m_due = m_clock.now() + ms(m_interval > 0 ? m_interval : 1);
    if (m_tick)
        m_tick();
}

// ---- Serial port ----------------------------------------------------------------------------

void FakeSerialPort::property(const QString &p)
{
    m_properties << p;
    m_journal.add(QStringLiteral("port.") + p);
}

bool FakeSerialPort::open(const PortSettings &settings)
{
    // The settings are recorded and journaled even when the open then fails. A failed open is not
    // counted and leaves the port closed.
    m_commPort = settings.commPort;
    m_settings = settings.settings;
    m_inputLen = settings.inputLen;
    property(QStringLiteral("open COM%1 %2 reads of %3")
                 .arg(settings.commPort)
                 .arg(settings.settings)
                 .arg(settings.inputLen));
    if (m_failOpen)
        return false;
    ++m_opens;
    m_open = true;
    return true;
}

void FakeSerialPort::close()
{
    property(QStringLiteral("close"));
    ++m_closes;
    m_open = false;
}

void FakeSerialPort::write(const QString &text)
{
    // A write to a closed port is only journaled: it is not recorded and runs no hooks.
    if (!m_open) {
        m_journal.add(QStringLiteral("port.write ignored (closed) \"%1\"").arg(visible(text)));
        return;
    }
    // The before-write hook runs before this write is recorded, so anything it writes is recorded
    // ahead of this text.
    if (m_beforeWrite)
        m_beforeWrite(text);
    m_writes.push_back({m_clock.now(), text});
    m_journal.add(QStringLiteral("port.write \"%1\"").arg(visible(text)));
    if (m_onWrite)
        m_onWrite(m_writes.back());
}

void FakeSerialPort::clearOutput()
{
    // Only counts and journals the clear; recorded writes stay.
    ++m_clears;
    m_journal.add(QStringLiteral("port.OutBufferCount=0"));
}

QString FakeSerialPort::read()
{
    // A read length of 0 takes all of the input. For example, with a read length of 4 and input
    // "abcdef", the read returns "abcd" and leaves "ef".
    const qsizetype take =
        m_inputLen > 0 ? std::min<qsizetype>(m_inputLen, m_input.size()) : m_input.size();
    const QString out = m_input.left(take);
    m_input.remove(0, take);
    m_journal.add(QStringLiteral("port.Input -> \"%1\"").arg(visible(out.left(80))));
    return out;
}

void FakeSerialPort::receive(const QString &text)
{
    feed(text);
    // The receive event is raised after the text is fed, so a handler that reads on that event
    // gets the text.
    raise(ComEvReceive);
}

void FakeSerialPort::raise(int commEvent)
{
    m_journal.add(QStringLiteral("port.OnComm %1").arg(commEvent));
    if (m_onComm)
        m_onComm(commEvent);
}

void FakeSerialPort::failError(const QString &reason)
{
    m_journal.add(QStringLiteral("port.error %1").arg(reason));
    // The port is closed and its pending input dropped before the error hook runs, so the hook
    // sees a closed and empty port.
    m_open = false;
    m_input.clear();
    if (m_onError)
        m_onError(reason);
}

QString FakeSerialPort::written() const
{
    QString all;
    for (const PortWrite &w : m_writes)
        all += w.text;
    return all;
}

void FakeSerialPort::clearRecord()
{
    // The open and close counts and any pending input are kept.
    m_writes.clear();
    m_properties.clear();
    m_clears = 0;
}

// ---- Controls, window, surface ----------------------------------------------------------------

void FakeLabel::setCaption(const QString &c)
{
    m_caption = c;
    m_journal.add(QStringLiteral("%1.Caption=\"%2\"").arg(m_name, visible(c.left(80))));
}

void FakeWindow::setCaption(const QString &c)
{
    m_caption = c;
    m_journal.add(QStringLiteral("Form1.Caption=\"%1\"").arg(c));
}

void FakeSurface::drawText(double x, double y, const QString &text)
{
    m_drawn.push_back({x, y, text});
}

QString FakeSurface::drawnText() const
{
    QString all;
    for (const Drawn &d : m_drawn)
        all += d.text;
    return all;
}

bool FakeWindow::loadPicture(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened, or that does not begin with these two bytes, is not loaded and
    // leaves the picture state as it was.
    if (!f.open(QIODevice::ReadOnly) || !f.read(2).startsWith("\xFF\xD8")) {
        m_journal.add(QStringLiteral("window.picture %1 not loaded").arg(file));
        return false;
    }
    m_picture = true;
    m_pictureFile = file;
    m_journal.add(QStringLiteral("window.picture %1").arg(file));
    return true;
}

bool FakeSurface::drawPicture(const QString &file, const Rect &target)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.read(2).startsWith("\xFF\xD8")) {
        m_journal.add(QStringLiteral("surface.picture %1 not drawn").arg(file));
        return false;
    }
    m_pictures.push_back({file, target});
    m_journal.add(QStringLiteral("surface.picture %1").arg(file));
    return true;
}

void FakeSurface::cls()
{
    ++m_cls;
    // Only drawn text is cleared; drawn pictures stay recorded.
    m_drawn.clear();
    m_journal.add(QStringLiteral("Form1.Cls"));
}

// ---- Dialogs and the event loop -------------------------------------------------------------

Answer FakeDialogs::messageBox(const QString &text, Buttons buttons, const QString &title,
                               DefaultButton defaultButton)
{
    if (m_whileOpen) {
        // The hook is moved out and cleared before it runs, so it runs once, before the answer is
        // chosen, even if it opens another box.
        auto f = std::move(m_whileOpen);
        m_whileOpen = nullptr;
        f();
    }
    Answer a;
    if (!m_answers.empty()) {
        a = m_answers.front();
        m_answers.pop_front();
    } else if (m_answerer) {
        a = m_answerer(text, buttons);
    } else {
        // With no queued answer and no answerer, Ok answers Ok, YesNo answers No, and any other
        // button set answers Cancel.
        switch (buttons) {
        case Buttons::Ok:
            a = Answer::Ok;
            break;
        case Buttons::YesNo:
            a = Answer::No;
            break;
        default:
            a = Answer::Cancel;
            break;
        }
    }
    m_shown.push_back({text, buttons, title, a, defaultButton});
    m_journal.add(QStringLiteral("msgbox [%1] \"%2\" -> %3").arg(title, visible(text)).arg(int(a)));
    return a;
}

QString FakeDialogs::openFile(const QString &filter)
{
    m_filters << filter;
    QString f;
    // With no file queued, the answer is an empty name.
    if (!m_files.empty()) {
        f = m_files.front();
        m_files.pop_front();
    }
    m_journal.add(QStringLiteral("openfile \"%1\" -> \"%2\"").arg(filter, f));
    return f;
}

void FakeEventLoop::processPendingEvents()
{
    ++m_passes;
    m_journal.add(QStringLiteral("events: one pass"));
    std::deque<std::function<void()>> now;
    // The queue is swapped out first, so an event queued while this pass runs waits for the next
    // pass.
    now.swap(m_queue);
    for (auto &f : now)
        f();
}

} // namespace bt::fake
