#pragma once
// The session state, grouped by who owns it. Session holds one member per group
// (f.keyLine, f.receive, f.mode, f.page, f.script, f.upgrade, f.mac); the fields keep their
// established names so that the code can be held against the behaviour it follows. Each
// group says which unit writes it and has its reset() where the handlers reset it.

#include "platform/Geometry.h"
#include "state/Limits.h"
#include "state/MacConfirmation.h"
#include "state/MacLedger.h"
#include "state/MacTable.h"

#include <QString>

#include <vector>

namespace bt
{

// The line being typed, the history and the keyboard's modes. Owned by the keyboard (the
// window-level and view-level key handlers); copy-and-send and the receive path's echo rule
// read and empty it.
struct KeyLineState {
    std::vector<QString> keybuf = std::vector<QString>(kKeybufSize); // the line, a character a slot
    long long ib = 0;                                                // next free slot of keybuf
    QString sib; // line composed at the last Enter, or the last Tab text
    std::vector<QString> histline = std::vector<QString>(kHistSize); // history, slots 1..histcount
    int histcount = 0;                                               // history lines
    int histpos = 0;                                                 // history cursor
    bool histrecall = false; // the next Enter sends the recalled history line
    bool keyoff = false;     // the window-level key handlers ignore keys
    bool tabecho = false;    // the next shown received character starts a new line
    QString ntf;             // text whose echo the receive path skips (left by Tab)
    QString ntfenter;        // command text after "#" found by the Tab scan
    long long bntxb = 0;     // suffix length at which the Tab scan found "#"
    long long bntxc = 0;     // suffix length at which the Tab scan found a CR
    double hold = 0;         // pacing factor: delay(hold) after each character or line
    bool clip = false;       // a selection was copied; enables the right-button paste

    // keybuf holds slots 0..10240: ordinary characters fill slots 0..10239 and the last
    // slot is kept for the carriage return of Enter, so a full line still ends with its
    // line end; characters typed into a full line are dropped.
    static constexpr long long kLastSlot = kKeybufSize - 1;
    static constexpr long long kLastTypedSlot = kLastSlot - 1;

    // Stores one character at keybuf(ib) and advances ib; false (nothing stored) when the
    // line is full. Enter always finds its slot.
    bool storeChar(QChar c);
    // keybuf(0) .. keybuf(n - 1) joined.
    QString joined(long long n) const;
    // Empties keybuf(0) .. keybuf(last), within the table.
    void emptySlots(long long last);

    // What other units do to the key line:
    // the receive path's echo rule starts the line again at its first slot;
    void restartLine() { ib = 0; }
    // the receive path shows the first character after a Tab completion (true once a Tab);
    bool takeTabEcho()
    {
        const bool pending = tabecho;
        tabecho = false;
        return pending;
    }
    // copy-and-send copied a selection, which the right button may now paste;
    void selectionCopied() { clip = true; }
    // start-up: an empty line and history, keys taken, the normal pace.
    void formLoad()
    {
        histcount = 0;
        keyoff = false;
        tabecho = false;
        hold = 1;
        ib = 0;
    }
};

// The receive path and the terminal view's insertion point. Owned by the receive path; the
// other units reach it through the operations below.
struct ReceiveState {
    double goodgirl = 0; // insertion position of the terminal view
    bool ggirl = false;  // the received chunk is a progress flood and is dropped
    bool outs = false;   // echo control: False while a Tab completion's echo is skipped
    bool tnt = false;    // time-stamp mode of the receive path
    long long ddm = 0;   // number of time stamps inserted
    double rxpos = 0;    // view position of the latest received character
    bool bub = false;    // boot-menu catch armed
    std::vector<QString> rxchar = std::vector<QString>(kRxcharSize); // the chunk being shown

    // Echo control: a line, script or pasted text goes out and its echo is shown;
    void showEcho() { outs = true; }
    // after a Tab completion the switch's echo of the completed text is skipped once.
    void skipTabEcho() { outs = false; }
    // The "H" key switches the time stamps on or off.
    void toggleTimeStamps() { tnt = !tnt; }
    // A click arms the boot-menu catch; it fires once per arming.
    void armBootMenuCatch() { bub = true; }
    // The view was emptied: the next character goes to its start.
    void viewCleared() { goodgirl = 0; }
    // Start-up: the view empty, echo shown, no time stamps, the boot-menu catch armed.
    void formLoad()
    {
        goodgirl = 0;
        outs = true;
        tnt = false;
        bub = true;
        ddm = 0;
    }
};

// Screen, control mode and port. Owned by the mode buttons, the port box and the layout;
// the control mode changes only through setControlMode (state/ControlMode.h).
struct ModeState {
    bool KeyPreview = false;              // the window-level key handlers see keys first
    bool ctrlb = false;                   // machine control (the jobs read the switch)
    QString band;                         // line settings chosen when the port was opened
    int lastport = 0;                     // port number in effect at the last Enter in the port box
    Rect image1{2160, 1680, 10332, 5412}; // the holder the background picture is stretched to

    // The picture screen: the window-level key handlers see the keys first.
    void keysToWindow() { KeyPreview = true; }
    // The terminal view: its own key handlers take the keys.
    void keysToView() { KeyPreview = false; }
};

// The page printer, the capture log and its viewer. Owned by textlog's page printer.
struct PageState {
    bool dochang = false; // capture logging on
    QString ufo;          // line-break character of the page printer
    double yien = 0;      // line step of the page printer, twips
    double zuobiaox = 0;  // x of the page printer's next character
    double zuobiaoy = 0;  // y of the page printer's next character
    long long tn = 0;     // page counter of the capture log viewer
    double tscn = 0;      // lines of the capture log cut for the viewer, plus 1
    std::vector<QString> tsline = std::vector<QString>(kTslineSize); // the log cut in lines
    bool captureLogWarned = false; // the operator was told "/110.txt" cannot be written

    // A typed key turns capture logging on.
    void captureOn() { dochang = true; }
    // Start-up: capture logging on, CR breaks the page's lines, the viewer at its first page.
    void formLoad()
    {
        dochang = true;
        ufo = QStringLiteral("\r");
        yien = 350;
        tn = 1;
    }
};

// The script chosen for sending and its split lines. Owned by the mode buttons (bs, os,
// sd, bstring), the line splitter (scn, scd, bsline) and the paced sender (sdline).
struct ScriptState {
    bool bs = false;   // BIOS script pending
    bool os = false;   // OS script pending
    bool sd = false;   // file or erase script pending for the paced sender
    QString bstring;   // text of the current script
    long long scn = 0; // lines of the last bsfun split, plus 1
    long long scd = 0; // scan position of the last bsfun split
    std::vector<QString> bsline = std::vector<QString>(kBslineSize); // lines of the last split
    double sdline = 0; // next script line of the paced sender

    // The upgrade course keeps bstring as the BIOS script read at each event.
    void choose(const QString &text) { bstring = text; }
};

// The BIOS and OS upgrade course. Owned by the upgrade sequencer; the mode buttons reset
// it when machine control goes on, "cls" resets its stages, and the MAC job shares the
// second break-in mark (a switch is broken into once per boot by whichever job sees it).
struct UpgradeState {
    bool configbo = false;      // test configuration import requested
    bool configrestart = false; // test configuration sent, waiting for "[OK]"
    bool holdbios = false;      // BIOS script sent
    bool holdos = false;        // OS script sent
    bool biosos = false;        // BIOS stage finished, OS stage armed
    bool rongchuobs = false;    // Ctrl+B sent for the BIOS stage
    bool rongchuoos = false;    // Ctrl+B sent for the OS stage or the MAC job
    double alo = 0;             // seconds counted by the upgrade watchdog

    // The stages: nothing sent, nothing armed.
    void resetStages() { holdbios = holdos = biosos = false; }
    // The MAC job broke into this boot of the switch on the line;
    void markOsBreakIn() { rongchuoos = true; }
    // the MAC job is done with the switch on the line: the next boot is broken into again.
    void clearOsBreakIn() { rongchuoos = false; }
    // The whole course, as when machine control goes on.
    void reset()
    {
        resetStages();
        configbo = configrestart = false;
        rongchuobs = rongchuoos = false;
        alo = 0;
    }
};

// The console log of the switch on the line (MAC programming and the upgrade course).
struct SwitchLogState {
    QString path;         // the open log; empty when none is open
    bool afterCr = false; // the last character written was a CR (its LF may follow)
    bool failed = false;  // the open log could not be written; it has been named
};

// MAC programming, the MAC list and its table. Owned by MAC programming and the MAC list
// query and split.
struct MacState {
    bool ctrlc = false;   // MAC programming on
    bool macbios = false; // MAC command sent, waiting for its confirmation
    double macna = 0;     // next MAC table row to program
    double lmc = 0;       // rows of the MAC table
    // Why "/macna.txt" could not be used at start-up (it exists but is unreadable, empty or
    // not a number); empty when it was read or is missing. MAC programming refuses to start
    // while it is set, so that a damaged counter never hands out row 0 again.
    QString macnaProblem;
    // The last counter write failed: the row in macna is not in "/macna.txt" yet. MAC
    // programming stays off, and keeps the folder's lock, until a write of it succeeds
    // (tried again at Esc and when the program is closed).
    bool macnaUnsaved = false;
    // Counts every time MAC programming goes on or off: a step that yielded to pending
    // events sends only when the run it started in is still the one on.
    long long macRunEpoch = 0;
    // The MAC command waiting for its confirmation (while macbios), as the ledger recorded
    // it, and the watch over what the switch prints after it.
    SentRow macPending;
    MacConfirmation macConfirmation;
    // The MAC list last loaded had line ends other than CR LF (read as CR LF).
    bool macListLineEndsChanged = false;
    std::vector<QString> qline = std::vector<QString>(kQlineSize); // working table of the query
    std::vector<QString> qrec = std::vector<QString>(kQrecSize);   // records found by the query
    // The line of the list file each record was found on (1 = its first line, as an editor
    // counts): the row number the operator reads. -1 past the list.
    std::vector<long long> qrecLine = std::vector<long long>(kQrecSize, -1);
    MacTable mactab; // field f of record r

    // Machine control went on again: no MAC command waits for its confirmation.
    void stopWaitingForConfirmation() { macbios = false; }
};

} // namespace bt
