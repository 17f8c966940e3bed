#pragma once
// The main window widget: owns the real controls at their design values, wires the Qt
// implementations of the platform interfaces to Form1, and turns Qt events (keys, mouse
// presses and releases, clicks, resizes, close) into calls of Form1's handlers. It holds
// no behaviour of its own.

#include "app/NativeSerialPort.h"
#include "platform/CoreEventLoop.h"
#include "platform/Files.h"
#include "platform/MemoryTextView.h"
#include "platform/qt/CanvasWidget.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/QtTextView.h"
#include "session/Form1.h"

#include <QPointer>

#include <array>
#include <memory>

namespace bt
{

// Services a test may put in place of the real ones (all optional).
struct MainWindowOptions {
    Dialogs *dialogs = nullptr;
    Files *files = nullptr;
    Clock *clock = nullptr;
    Clipboard *clipboard = nullptr;
    // The factory's MAC registry; none: the folder files alone record the MAC rows.
    MacRegistry *registry = nullptr;
};

class MainWindow final : public CanvasWidget
{
public:
    explicit MainWindow(const MainWindowOptions &options = {});
    ~MainWindow() override;

    // Runs start-up (the window's load event), which shows the window.
    void load();

    Form1 &form() { return *m_form; }
    NativeSerialPort &port() { return m_port; }
    QLineEdit *text1() const { return m_text1.widget(); }
    TextPane *richTextBox1() const { return m_rtb1.widget(); }
    TextPane *richTextBox3() const { return m_rtb3.widget(); }
    QLabel *label1() const { return m_label1.widget(); }
    QLabel *statusLine() const { return m_status; }
    QPushButton *option1(int i) const { return m_option1.at(size_t(i))->widget(); }
    QPushButton *option2() const { return m_option2.widget(); }
    QtTextView &terminalView() { return m_rtb1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Shows the caption in the status line, fitted to its width.
    void showStatus(const QString &caption);
    // Puts the status line under Label1's area.
    void placeStatusLine();
    bool handleKey(QObject *watched, QKeyEvent *event);
    void pressOption(int index);

    // Widgets (children of this window; Qt deletes them).
    NativeSerialPort m_port;
    QtTextView m_rtb1;
    MemoryTextView m_rtb2;
    QtTextView m_rtb3;
    QtTextBox m_text1;
    QtLabel m_label1;
    QtLabel m_label2;
    // The status line: Label1's caption, one line under the working area, in both screens
    // (over the drawing it would hide the console text, under the view nobody would see it).
    QLabel *m_status;
    QString m_statusText;
    std::array<std::unique_ptr<QtOptionButton>, 4> m_option1;
    QtOptionButton m_option2;
    std::array<QtTimer, 5> m_timers;
    std::unique_ptr<Dialogs> m_ownDialogs;
    std::unique_ptr<Files> m_ownFiles;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<Clipboard> m_ownClipboard;
    CoreEventLoop m_events;
    std::unique_ptr<Form1> m_form;
    bool m_shownOnce = false;
    // A key press the focused control does not take travels on to its parents, and the
    // application-wide filter sees it again at each: it is handled once, where it arrived.
    const QEvent *m_keyInFlight = nullptr;
    QPointer<QWidget> m_keyFirstReceiver;
};

} // namespace bt
