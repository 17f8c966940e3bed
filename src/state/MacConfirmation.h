#pragma once
// What may confirm a MAC command: only what the switch prints after the command went out,
// and after its echo of the command. A switch echoes what it is typed, so for a list written
// with colons the echo of "m 00:1a:2b:3c:4d:5e" holds the very text that confirms it; and a
// boot line such as "POST OK" printed before the command says nothing about the address.
// A switch that starts again (its boot banner) before it confirmed will never confirm this
// command: what it prints from then on belongs to the new boot.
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
        Confirmed, // a confirming text followed the command
        Restarted, // the switch started again first: this command is never confirmed
    };

    // The command as typed (command letter, blank, address; no line end), the texts that
    // confirm it (the address's colon form, "OK") and the texts a switch starting again
    // prints. When the command holds a confirming text itself, the echo must come first;
    // otherwise an echo is skipped when it comes.
    void arm(const QString &command, const QStringList &confirmations,
             const QStringList &restarts = {});
    void disarm();
    bool armed() const { return m_armed; }

    // Feeds text the switch printed. Once Confirmed or Restarted, the watch stays so.
    Outcome feed(QStringView text);

private:
    void keepTail(qsizetype chars);

    bool m_armed = false;
    bool m_echoNeeded = false;
    bool m_echoSeen = false;
    Outcome m_outcome = Outcome::Waiting;
    QString m_command;
    QStringList m_confirmations;
    QStringList m_restarts;
    qsizetype m_longest = 0; // the longest text looked for after the echo
    QString m_text;          // what came since the command (since its echo, once seen), cut short
};

} // namespace bt
