#pragma once
// The terminal of manual control: the plain receive path (gather, read, and show the chunk
// character by character with the flood, time-stamp, boot-menu, control-character and echo
// rules) and the chunk display the two machine-control jobs show what they read with
// (the view, the page printer, the page text and the switch's log). The receive dispatch
// (automation/ReceiveDispatch.h) runs the plain path; the upgrade sequencer and MAC
// programming call the chunk display.

#include "state/SessionState.h"

#include <QString>

#include <functional>

namespace bt
{
class Clock;
class Label;
class SerialPort;
class Session;
class Surface;
class TextView;
class Window;

// The page the receive path draws each shown character on besides the view.
class PageOutput
{
public:
    virtual ~PageOutput() = default;
    // Draws text at the page's next position, turning the page when it is full.
    virtual void print(const QString &text) = 0;
    // The next text goes to the page's top left corner.
    virtual void toPageStart() = 0;
};

// The page printer of a session (textlog/PagePrinter.h) as the receive path's page.
class SessionPage final : public PageOutput
{
public:
    explicit SessionPage(Session &f) : m_f(f) {}
    void print(const QString &text) override;
    void toPageStart() override;

private:
    Session &m_f;
};

// What the plain receive path works with; everything outlives it.
struct ReceiveServices {
    SerialPort &port; // read; the boot-menu catch writes to it while it is open
    TextView &view;   // the terminal view the characters go into
    Label &pageText;  // the page text, which grows by each shown character
    Window &window;   // its caption counts the time stamps
    Surface &surface; // wiped when a Tab completion's echo has been skipped
    Clock &clock;     // the date and time of a time stamp
    PageOutput &page; // the page printer
    // Waits more than n x 20 ms (the session's wait, which also writes out held logs).
    std::function<void(double n)> delay;
};

class ReceivePath
{
public:
    // state is the receive path's own (the insertion point, echo control, time stamps,
    // boot-menu catch, the chunk's table); it restarts the key line after each shown
    // character and takes its Tab echo mark, and reads which scripts are pending.
    ReceivePath(ReceiveServices services, ReceiveState &state, KeyLineState &keyLine,
                const ScriptState &script);

    // One receive event of manual control: waits for the rest of the chunk to gather (the
    // typing pace, twice), reads what the port holds and shows it.
    void receive();

private:
    QString timeStamp() const;

    ReceiveServices m_io;
    ReceiveState &m_state;
    KeyLineState &m_keyLine;
    const ScriptState &m_script;
};

void chunkDisplay(Session &f, const QString &s);
} // namespace bt
