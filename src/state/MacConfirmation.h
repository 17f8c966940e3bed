#pragma once
// What may confirm a MAC command: only what the switch prints after its echo of the command.
// A switch's boot loader echoes what it is typed; text before the echo is not an answer to
// the command: a boot line such as "POST OK" printed before it, or, for a list written with
// colons, the echo of "m 00:1a:2b:3c:4d:5e" itself, which holds the very text that confirms
// it. After the echo the switch confirms by showing the address's colon form anywhere, or by
// a line that says "OK" and nothing else: "POST OK" from the next switch, put on the line
// while the job waited, is a boot line and no answer. A switch that starts again (its boot
// banner) before it confirmed will never confirm this command: what it prints from then on
// belongs to the new boot.
//
// MAC programming arms the watch right before it writes the command, feeds it every chunk it
// reads while the switch is in the confirmation stage, and disarms it when the switch is
// recorded or the run stops. The watch keeps only as much text as a match split over two
// chunks needs, so a switch that prints for ever costs no memory.

#include <QString>
#include <QStringList>

namespace bt
{

class MacConfirmation
{
public:
    enum class Outcome {
        Waiting,   // nothing yet
        Confirmed, // a confirming text followed the echo of the command
        Restarted, // the switch started again first: this command is never confirmed
    };

    // The command as typed (command letter, blank, address; no line end), the texts that
    // confirm it anywhere after its echo (the address's colon form), the texts that confirm
    // it as a line of their own ("OK"), and the texts a switch starting again prints.
    void arm(const QString &command, const QStringList &confirmations,
             const QStringList &lineConfirmations, const QStringList &restarts);
    void disarm();
    bool armed() const { return m_armed; }

    // Feeds text the switch printed. Once Confirmed or Restarted, the watch stays so.
    Outcome feed(QStringView text);

private:
    // Where the first whole line equal to one of the texts starts; -1 when there is none.
    qsizetype firstLine() const;

    bool m_armed = false;
    bool m_echoSeen = false;
    Outcome m_outcome = Outcome::Waiting;
    QString m_command;
    QStringList m_confirmations;
    QStringList m_lineConfirmations;
    QStringList m_restarts;
    qsizetype m_longest = 0; // the longest text looked for
    QString m_text;          // what came since the command (since its echo, once seen), cut short
};

} // namespace bt
