#include "terminal/ReceivePath.h"

#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/SerialPort.h"
#include "platform/TextView.h"
#include "platform/Window.h"
#include "state/Session.h"
#include "textlog/PagePrinter.h"
#include "textlog/SwitchLog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace bt
{

namespace
{

// A chunk longer than this clears the view before it is shown.
constexpr qsizetype kClearChunk = 2000;
// A view position beyond this clears the view.
constexpr double kClearPosition = 120000;
// A chunk longer than this that contains "%" is a progress flood and is dropped.
constexpr qsizetype kFloodChunk = 600;

// A string of one character that refers to a table of every UTF-16 code unit instead of
// owning a copy: a received character stored in its rxchar slot costs no allocation, and
// the slots of a chunk lie side by side instead of each in a block of its own (which,
// after every page pause, would each have to be fetched from memory again).
QString single(QChar c)
{
    static const std::array<QChar, 65536> table = [] {
        std::array<QChar, 65536> t{};
        for (size_t u = 0; u < t.size(); ++u)
            t[u] = QChar(char16_t(u));
        return t;
    }();
    return QString::fromRawData(&table[c.unicode()], 1);
}

bool isHiddenControl(const QString &s)
{
    if (s.isEmpty())
        return false;
    const char16_t u = s.at(0).unicode();
    return u >= 1 && u <= 31 && u != u'\n' && u != u'\r';
}

} // namespace

void SessionPage::print(const QString &text)
{
    printboy(m_f, text);
}

void SessionPage::toPageStart()
{
    bt::toPageStart(m_f);
}

ReceivePath::ReceivePath(ReceiveServices services, ReceiveState &state, KeyLineState &keyLine,
                         const ScriptState &script)
    : m_io(std::move(services)), m_state(state), m_keyLine(keyLine), m_script(script)
{
}

QString ReceivePath::timeStamp() const
{
    return QStringLiteral(":        \r\n") + m_io.clock.generalDateTime() +
           QStringLiteral("\r\n@_@\r\n");
}

void ReceivePath::receive()
{
    m_io.delay(m_keyLine.hold * 2);
    if (m_io.port.charsAvailable() == 0)
        return;
    const QString v = m_io.port.read();
    const qsizetype n = v.size();
    if (n == 0)
        return;
    // The port reads at most InputLen characters; a larger read still finds room.
    if (size_t(n) >= m_state.rxchar.size())
        m_state.rxchar.resize(size_t(n) + 1);

    if (n > kClearChunk || m_state.goodgirl > kClearPosition) {
        m_state.goodgirl = 0;
        m_io.view.setText(QString());
    } else {
        m_state.goodgirl += 2;
    }
    m_state.ggirl = n > kFloodChunk && v.contains(u'%');

    const bool stampsAllowed = !(m_script.bs && m_script.os && m_script.sd);
    for (qsizetype i = 1; i <= n; ++i) {
        const QChar c = v.at(i - 1);
        QString &rx = m_state.rxchar[size_t(i)];
        rx = single(c);
        if (m_state.ggirl)
            return;
        m_state.goodgirl += 2;

        if (stampsAllowed && m_state.tnt && c == u':') {
            ++m_state.ddm;
            m_io.window.setCaption(m_io.window.caption() + QStringLiteral("         ") +
                                   QString::number(m_state.ddm));
            rx = timeStamp();
        }

        if (m_state.bub && (m_script.bs || m_script.os) && c == u'3') {
            writeWhileOpen(m_io.port, QStringLiteral("\x02"));
            writeWhileOpen(m_io.port, QStringLiteral("T\r\n"));
            writeWhileOpen(m_io.port, QStringLiteral("T\r\n"));
            clearOutputWhileOpen(m_io.port);
            m_state.bub = false;
            return;
        }

        // The view shows nothing for the NUL that stands in for a control character.
        if (isHiddenControl(rx))
            rx = single(QChar(0));

        if (m_state.outs) {
            m_io.pageText.appendCaption(rx);
            m_state.rxpos = m_state.goodgirl;
            m_io.view.setSelStart(int(m_state.rxpos));
            if (m_keyLine.takeTabEcho()) {
                m_io.view.setSelText(QStringLiteral("\r") + rx);
                m_state.goodgirl += 1;
            } else {
                m_io.view.setSelText(rx);
            }
            m_io.page.print(rx);
            m_keyLine.restartLine();
        } else {
            // Skip the echo of the Tab completion: the echoed text and the one character
            // after it (normally the CR of its line end).
            const qsizetype found = v.indexOf(m_keyLine.ntf);
            const qsizetype p = found < 0 ? 0 : found + 1;
            const qsizetype skipTo = p + m_keyLine.ntf.size();
            if (skipTo > i)
                i = skipTo;
            m_state.outs = true;
            m_keyLine.restartLine();
            m_io.surface.cls();
            m_io.page.toPageStart();
            m_io.pageText.setCaption(QString());
        }
    }
}

void chunkDisplay(Session &f, const QString &s)
{
    // Each chunk goes after the ones before it. goodgirl stays where it is (0 once machine
    // control is on); inserting there would stack the chunks in reverse order, and a device
    // prompt that arrives split over two reads would then never be found by the jobs.
    f.ui.RichTextBox1.setSelStart(std::max(int(f.receive.goodgirl), f.ui.RichTextBox1.length()));
    f.ui.RichTextBox1.setSelText(s);
    printboy(f, s);
    f.ui.Label2.appendCaption(s);
    switchLogWrite(f, s);
}

} // namespace bt
