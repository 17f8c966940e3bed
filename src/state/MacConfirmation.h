#pragma once
// What may confirm a MAC command: only what the switch prints after the command went out,
// and after its echo of the command. A switch echoes what it is typed, so for a list written
// with colons the echo of "m 00:1a:2b:3c:4d:5e" holds the very text that confirms it; and a
// boot line such as "POST OK" printed before the command says nothing about the address.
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
    // The command as typed (command letter, blank, address; no line end) and the texts that
    // confirm it (the address's colon form, "OK"). When the command holds one of them
    // itself, the echo must come first; otherwise an echo is skipped when it comes.
    void arm(const QString &command, const QStringList &confirmations);
    void disarm();
    bool armed() const { return m_armed; }

    // Feeds text the switch printed; true once a confirming text followed the command (and
    // its echo, where the echo must come first).
    bool feed(QStringView text);

private:
    void keepTail(qsizetype chars);

    bool m_armed = false;
    bool m_echoNeeded = false;
    bool m_echoSeen = false;
    QString m_command;
    QStringList m_confirmations;
    qsizetype m_longest = 0; // the longest confirming text
    QString m_text;          // what came since the command (since its echo, once seen), cut short
};

} // namespace bt
