#pragma once
// A recorded console log read as the script of a replay: what the recorded switch printed,
// cut at the points where it waited for the terminal. ReplayModel plays the script.
//
// The log is a per-switch log (logs/...) or a capture log (110.txt) of the terminal, or any
// console log: UTF-8 when the bytes are valid UTF-8, otherwise GB18030; lines end in CR LF,
// LF or CR alone. A log holds only what the terminal showed, so what the terminal sent is
// seen in the switch's echo. The points where the recorded switch waited are found so:
//
// - A prompt at the start of a line, followed on that line by the echo of what the
//   terminal sent: a boot loader prompt in brackets ("[Boot]: ", "[...]# ", "[...]> "), a
//   login prompt ("Username: ", "Password: ", "login: "), a command prompt (a host name
//   with "#" or ">", "(config)" and the like before it, or a name in angle brackets). The
//   terminal is expected to send the rest of the line; when nothing follows the prompt but
//   the line ends (a password is not echoed), any one line.
// - A line that names a control key "Ctrl+<letter>": the terminal is expected to send that
//   key at the end of the line. The break-in key Ctrl+B only when the log shows the boot
//   loader coming (the next prompt is a boot loader prompt, not a login prompt), since a
//   switch nobody broke into boots on by itself.
// - A line that asks for the power to be turned off ("Please TURN OFF the power and RESTART
//   again.", "power off", "power-cycle", "断电"), when the log goes on after it: the recorded
//   switch waited there for the operator to power-cycle it.
//
// A capture log's records of machine control repeat the page before them (the page text
// grows from record to record): the repeated text is played once. The capture log's time
// stamps (":", blanks, the date and time on a line of its own, "@_@") are taken out of the
// text and pace it; the marks "€€€" of the time-stamp key are taken out.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace switchsim
{

struct ReplayStep {
    enum class Kind {
        Print, // the switch prints `text`
        Key,   // the switch waits for the control character `key`
        Line,  // the switch waits for a line; `text` is its recorded echo (empty: any line)
        Power, // the switch waits to be power-cycled; `prompt` is the line that asked for it
    };
    Kind kind = Kind::Print;
    QString text;
    char key = 0;
    int line = 0;         // line number in the log file, from 1, as an editor counts them
    bool newLine = false; // a Print that starts a line of the log (paced)
    QString prompt;       // Line: the prompt it answers; Key: the text that names the key
    // Print: when the recorded switch printed it, in ms after the log's first time stamp.
    std::optional<qint64> stampMs;
};

struct ReplayLog {
    QList<ReplayStep> steps;
    QString encoding;     // "UTF-8" or "GB18030"
    QString lineEnds;     // "CR LF", "LF", "CR" or "mixed"
    int lines = 0;        // lines in the file
    int stamps = 0;       // time stamps found
    int pagesSkipped = 0; // repeated capture log pages played once
    // The points where the switch waits for the terminal (not the power cycles).
    int waits() const;
};

// The prompt rules above; `extraPrompts` are tried first (a new model's own prompt; each
// matches at the start of a line and its match is the prompt).
ReplayLog parseReplayLog(const QByteArray &bytes,
                         const QList<QRegularExpression> &extraPrompts = {});

// A MAC address in a text: six pairs of hex digits with one separator ("-", ":" or ".").
const QRegularExpression &macAddressPattern();
// The twelve hex digits of an address, lower case.
QString macDigits(const QString &address);
// `digits` (twelve hex digits) written the way `like` is written: its separator and case.
QString macLike(const QString &digits, const QString &like);

} // namespace switchsim
