#pragma once
// Form1: the main window's event entry points, on the session (state/Session.h) it owns,
// which holds the shared state, the controls and the services.
//
// Each entry point (MSComm1_OnComm, Form_Click, Timer1_Timer, ...) runs through the
// handler gate and is a thin call into the unit of its subsystem that owns the behaviour:
//   keyboard/    the key line, window-level and view-level keys
//   terminal/    the plain receive path of manual control and the jobs' chunk display
//   automation/  receive dispatch, upgrade sequencer, MAC programming, MAC list query,
//                split and pre-flight
//   textlog/     line splitters, page printer and capture log viewer, copy-and-send
//   modes/       mode buttons, script sending and factory reset, window layout
//   session/     start-up and port selection (beside Form1, the only code that knows
//                every subsystem)

#include "state/Session.h"

#include <QString>

namespace bt
{

class Form1
{
public:
    explicit Form1(const FormPlatform &p);
    Form1(const Form1 &) = delete;
    Form1 &operator=(const Form1 &) = delete;

    // The session the entry points work on.
    Session &session() { return m_session; }

    // ---- Event entry points ------------------------------------------------------------
    void Form_Load();
    // The window is asked to close: cancel set non-zero keeps it open.
    void Form_QueryUnload(int &cancel);
    void Form_Unload();
    void Form_Resize();
    void Form_Click();
    void Form_KeyDown(int &keyCode, int shift);
    void Form_KeyPress(int &keyAscii);
    void Text1_MouseDown(int button, int shift);
    void Text1_KeyPress(int &keyAscii);
    void RichTextBox1_KeyDown(int &keyCode, int shift);
    void RichTextBox1_KeyPress(int &keyAscii);
    void RichTextBox1_MouseUp(int button, int shift);
    void RichTextBox1_MouseDown(int button, int shift);
    void RichTextBox3_DblClick();
    void Label1_MouseDown(int button, int shift);
    void MSComm1_OnComm();
    void Option1_Click(int index);
    void Option2_MouseUp(int button, int shift);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer5_Timer();
    void Timer6_Timer();

    // The port reported a read or resource error and closed itself.
    void onPortError(const QString &reason);
    // The port found its device again and reopened it with the same settings.
    void onPortReconnected();

private:
    // Names the logs whose held bytes the system refused (the capture log or a switch's).
    void logsRefused(const LogRefusals &refused);
    void installHandlers();
    HandlerGate &gate() { return m_session.gate(); }

    Session m_session;
    FormControls &ui;
};

} // namespace bt
