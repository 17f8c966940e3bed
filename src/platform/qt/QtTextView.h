#pragma once
// The terminal view (and the result view) on a TextPane. The text model is a plain string
// (TextModel), cheap to append to; the pane is brought up to date once
// per burst of changes, appending only what was added when the change was a plain append:
// at the next pass of the event loop after a quiet spell, and at most once per frame
// (kFrameMs) while text keeps coming. A flood, more than kFloodChars
// between two updates and faster than kFloodCharsPerSecond (more than 115200 baud brings),
// is shown every kFloodFrameMs, its first burst at once and its end kFloodQuietMs after
// the last text: nobody reads text that fast. An update that comes late (a long handler,
// a loaded machine) to text at line rate is no flood. While the flood lasts, an update
// that has to rebuild the widget (the receive path clears the view at every long chunk)
// puts in only the lines that fill the view from the bottom; the whole text follows at the
// flood's end, also when that end is the one long chunk the flood was.
// Line ends show as line breaks (CR LF, lone CR and lone LF alike); NUL and the other
// control characters show as nothing. Typing never edits the view: the device's echo, shown
// by the receive path, is what the operator sees.

#include "platform/TextModel.h"
#include "platform/TextView.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/TextPane.h"

#include <QElapsedTimer>
#include <QTimer>

namespace bt
{

class QtTextView final : public QtControl<TextView, TextPane>
{
public:
    explicit QtTextView(TextPane *widget);
    QString text() const override { return m_model.text(); }
    void setText(const QString &text) override;
    int length() const override { return m_model.length(); }
    int selStart() const override { return m_model.selStart(); }
    void setSelStart(int position) override { m_model.setSelStart(position); }
    void setSelText(const QString &text) override;
    QString selectedText() const override;
    bool contains(const QString &needle) const override { return m_model.text().contains(needle); }
    qsizetype lastIndexOf(const QString &needle) const override
    {
        return m_model.text().lastIndexOf(needle);
    }
    void setBackgroundColor(Rgb colour) override;
    void setWordWrap(bool on) override;
    void setVisible(bool visible) override;

    // Brings the widget up to date now (normally done once per burst of changes).
    void sync() { sync(false); }
    // What the widget shows for a piece of the model; previousRaw is the model character
    // before it (a CR there swallows a leading LF).
    static QString displayText(QStringView raw, QChar previousRaw = QChar());
    static constexpr int kFrameMs = 33;
    static constexpr int kFloodChars = 2000;
    static constexpr qint64 kFloodCharsPerSecond = 16000;
    static constexpr qint64 kFloodRateSpanMs = 500;
    static constexpr int kFloodFrameMs = 4000;
    static constexpr int kFloodQuietMs = 100;

private:
    void scheduleSync();
    // With tailOnly, a rebuild puts in only the model's last lines, enough to fill the view.
    void sync(bool tailOnly);
    // Where the model's last lines that fill the view begin.
    int tailStart() const;

    TextModel m_model;
    int m_synced = 0;       // model characters the widget shows
    bool m_rebuild = false; // the widget must be rebuilt from the whole model
    bool m_partial = false; // the widget shows only the model's end (during a flood)
    QTimer m_syncTimer;
    bool m_syncDue = false;    // m_syncTimer runs (asked per received character)
    bool m_changed = false;    // text came since the timer last fired
    qint64 m_arrived = 0;      // characters put in since the last update
    bool m_heldBack = false;   // the timer last held a flood's update back
    QElapsedTimer m_sinceSync; // time since the widget was last brought up to date
};

} // namespace bt
