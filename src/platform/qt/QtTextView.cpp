#include "QtTextView.h"

#include <algorithm>

namespace bt
{

QtTextView::QtTextView(TextPane *widget) : QtControl(widget)
{
    m_w->setContextMenuPolicy(Qt::NoContextMenu);
    m_syncTimer.setSingleShot(true);
    QObject::connect(&m_syncTimer, &QTimer::timeout, [this] {
        // A flood (more than a screenful since the last update) is shown every
        // kFloodFrameMs, the way a classic terminal jumps: its first burst at once, and its
        // end as soon as kFloodQuietMs pass without more text.
        const int added = m_rebuild ? m_model.length() : m_model.length() - m_synced;
        const qint64 since = m_sinceSync.isValid() ? m_sinceSync.elapsed() : kFloodFrameMs;
        const bool ended = m_heldBack && !m_changed;
        m_changed = false;
        // What came since the last update counts, also what a clear of the view took away
        // again; a late update is judged by its rate over at most kFloodRateSpanMs, so a
        // first burst of more than that much flood is a flood too.
        const qint64 floodChars =
            kFloodCharsPerSecond * std::min<qint64>(since, kFloodRateSpanMs) / 1000;
        const bool flood = !ended && added > kFloodChars && m_arrived > floodChars;
        if (flood && since < kFloodFrameMs) {
            m_heldBack = true;
            m_syncTimer.start(int(std::min<qint64>(kFloodQuietMs, kFloodFrameMs - since)));
            return;
        }
        sync(flood);
        // Only the bottom is shown: the whole text follows kFloodQuietMs after the last
        // text, whether or not more comes.
        if (m_partial) {
            m_heldBack = true;
            m_syncDue = true;
            m_syncTimer.start(kFloodQuietMs);
        }
    });
}

void QtTextView::setText(const QString &text)
{
    m_arrived += text.size();
    m_model.setText(text);
    m_rebuild = true;
    scheduleSync();
}

void QtTextView::setSelText(const QString &text)
{
    m_arrived += text.size();
    const int at = m_model.insert(text);
    if (at < m_synced)
        m_rebuild = true;
    scheduleSync();
}

QString QtTextView::selectedText() const
{
    return m_w->selectedText();
}

void QtTextView::setBackgroundColor(Rgb colour)
{
    QPalette p = m_w->palette();
    p.setColor(QPalette::Base, QColor(colour.r, colour.g, colour.b));
    m_w->setPalette(p);
}

void QtTextView::setWordWrap(bool on)
{
    m_w->setWordWrap(on);
}

void QtTextView::setVisible(bool visible)
{
    QtControl::setVisible(visible);
    if (visible)
        sync();
}

void QtTextView::scheduleSync()
{
    m_changed = true;
    // A hidden view is brought up to date when it is shown.
    if (m_syncDue || !m_visible)
        return;
    m_syncDue = true;
    const qint64 since = m_sinceSync.isValid() ? m_sinceSync.elapsed() : kFrameMs;
    m_syncTimer.start(int(std::max<qint64>(0, kFrameMs - since)));
}

QString QtTextView::displayText(QStringView raw, QChar previousRaw)
{
    QString out;
    out.reserve(raw.size());
    QChar prev = previousRaw;
    for (QChar c : raw) {
        const char16_t u = c.unicode();
        if (u == u'\r') {
            out.append(u'\n');
        } else if (u == u'\n') {
            if (prev != u'\r')
                out.append(u'\n');
        } else if (u >= 32 || u == u'\t') {
            out.append(c);
        }
        prev = c;
    }
    return out;
}

int QtTextView::tailStart() const
{
    const QString &t = m_model.text();
    const int rows = m_w->visibleRows() + 2;
    // Rows of at most a few hundred characters each: a text without line ends is cut too.
    const qsizetype widest = qsizetype(rows) * 400;
    qsizetype at = t.size();
    const qsizetype stop = std::max<qsizetype>(0, t.size() - widest);
    int lines = 0;
    while (at > stop) {
        const char16_t u = t.at(at - 1).unicode();
        // A CR LF pair is one line end; a lone CR or LF is one too.
        if (u == u'\n' || (u == u'\r' && (at == t.size() || t.at(at) != u'\n'))) {
            if (++lines > rows)
                break;
        }
        --at;
    }
    // Never between the two halves of a character.
    if (at > 0 && at < t.size() && t.at(at).isLowSurrogate())
        ++at;
    return int(at);
}

void QtTextView::sync(bool tailOnly)
{
    m_syncTimer.stop();
    m_syncDue = false;
    m_heldBack = false;
    m_arrived = 0;
    m_sinceSync.start();
    const QString &t = m_model.text();
    if (m_partial && !tailOnly)
        m_rebuild = true; // the flood is over: the whole text again
    if (m_rebuild || m_synced > t.size()) {
        const int from = tailOnly ? tailStart() : 0;
        m_partial = from > 0;
        m_w->setPlainText(from > 0 ? displayText(QStringView(t).mid(from), t.at(from - 1))
                                   : displayText(t));
    } else if (m_synced < t.size()) {
        const QChar before = m_synced > 0 ? t.at(m_synced - 1) : QChar();
        m_w->append(displayText(QStringView(t).mid(m_synced), before));
    }
    m_synced = int(t.size());
    m_rebuild = false;
}

} // namespace bt
