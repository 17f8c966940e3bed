#pragma once
// The remaining Qt services: message boxes and the open-file dialog (QtDialogs), window
// timers (QtTimer, precise), and the system clipboard (QtClipboard).

#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"

#include <QTimer>

class QWidget;

namespace bt
{

class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent) : m_parent(parent) {}
    Answer messageBox(const QString &text, Buttons buttons, const QString &title,
                      DefaultButton defaultButton) override;
    QString openFile(const QString &filter) override;

private:
    QWidget *m_parent;
};

class QtTimer final : public Timer
{
public:
    QtTimer();
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }
    void setEnabled(bool on) override;
    bool isEnabled() const override { return m_timer.isActive(); }
    void setTickHandler(std::function<void()> handler) override { m_tick = std::move(handler); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

class QtClipboard final : public Clipboard
{
public:
    QString text() const override;
    void setText(const QString &text) override;
    void clear() override;
};

// "文本文件*.txt|*.txt" (label|pattern pairs) as a Qt file dialog filter.
QString qtFileFilter(const QString &filter);

} // namespace bt
