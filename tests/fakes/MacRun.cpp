/*
 * Helpers for MAC programming tests that act as a switch on the fake port. macList builds an input
 * list and address() and serial() give the values a row should produce. startRun brings the form
 * into MAC mode. programSwitch then plays one switch: it feeds the boot banner and prompt, finds
 * the MAC command the form wrote in reply, and echoes it back with a confirmation.
 */
#include "MacRun.h"

#include "automation/MacProgramming.h"
#include "platform/Keys.h"

namespace bt::fake
{

const QString kBanner = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n");
const QString kPrompt = QStringLiteral("\r\n[Boot]: ");

// Row 300 gives "SN0300\t00-1A-2B-3C-01-2C\tPORT\r\n": 300/256 is 01 and 300%256 is 2C. toUpper
// also turns the third column into "PORT".
QByteArray macList(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QStringLiteral("SN%1\t00-1A-2B-3C-%2-%3\tport\r\n")
                   .arg(i, 4, 10, QChar(u'0'))
                   .arg(i / 256, 2, 16, QChar(u'0'))
                   .arg(i % 256, 2, 16, QChar(u'0'))
                   .toUpper()
                   .toLatin1();
    return out;
}

QString address(int row)
{
    return QStringLiteral("00-1a-2b-3c-%1-%2")
        .arg(row / 256, 2, 16, QChar(u'0'))
        .arg(row % 256, 2, 16, QChar(u'0'));
}

QString serial(int row)
{
    return QStringLiteral("sn%1").arg(row, 4, 10, QChar(u'0'));
}

QString colon(QString a)
{
    return a.replace(u'-', u':');
}

// ctrlb is set directly, without the key sequence, before Esc is handed to macSwitch through a
// local int.
void startRun(Rig &rig)
{
    rig.load();
    rig.openPort();
    rig.session().mode.ctrlb = true;
    int key = key::Escape;
    macSwitch(rig.session(), key);
}

// Scans backwards from the newest write, stopping at index `from`. It returns the text after a
// two-character "m " or "M " prefix.
QString lastCommand(const Rig &rig, size_t from)
{
    const auto &w = rig.port.writes();
    for (size_t i = w.size(); i > from; --i) {
        const QString &t = w[i - 1].text;
        if (t.startsWith(QStringLiteral("m ")) || t.startsWith(QStringLiteral("M ")))
            return t.mid(2);
    }
    return QString();
}

QString lastCommandLine(const Rig &rig, size_t from)
{
    const QString a = lastCommand(rig, from);
    if (a.isEmpty())
        return QString();
    const auto &w = rig.port.writes();
    for (size_t i = w.size(); i > from; --i) {
        if (w[i - 1].text.endsWith(a))
            return w[i - 1].text + QStringLiteral("\r\n");
    }
    return QString();
}

// The write count is taken before the banner goes in, so only commands written in reply to this
// switch are seen.
QString programSwitch(Rig &rig, QString *given)
{
    const size_t from = rig.port.writes().size();
    rig.port.receive(kBanner);
    rig.port.receive(kPrompt);
    const QString a = lastCommand(rig, from);
    if (given)
        *given = a;
    // The boot loader echoes the command, then shows the address it stored.
    if (!a.isEmpty())
        rig.port.receive(lastCommandLine(rig, from) + QStringLiteral("\r\nMAC address: ") +
                         colon(a) + QStringLiteral("\r\n"));
    return a;
}

} // namespace bt::fake
