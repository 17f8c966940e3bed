// MAC programming's questions to the operator, through the X server: a send that no switch
// confirmed is shown at the next Esc and "y" skips it (the run goes on with the next row);
// a new list says where it starts; closing the window while the row counter could not be
// written asks first, and "n" keeps the program. The test plays the switch on the pty and
// checks the wire and the folder's files.

#include "RealWindow.h"

#include <QDir>

namespace bt::test
{
namespace
{

class MacSends : public RealWindow
{
protected:
    // The program started, the port open, machine control, Esc: MAC programming on.
    void startMac()
    {
        start();
        openPort();
        click(Ctl::Mode);
        settled();
        esc();
    }
};

QByteArray listOf(int first, int rows)
{
    QByteArray out;
    for (int i = first; i < first + rows; ++i)
        out += QStringLiteral("SN%1\t00-1a-2b-3c-4d-%2\r\n")
                   .arg(i, 4, 10, QChar(u'0'))
                   .arg(i, 2, 16, QChar(u'0'))
                   .toLatin1();
    return out;
}

QByteArray addressOf(int i)
{
    return QStringLiteral("00-1a-2b-3c-4d-%1").arg(i, 2, 16, QChar(u'0')).toLatin1();
}

TEST_F(MacSends, AnUnconfirmedSendIsShownAtTheNextEscAndYesSkipsIt)
{
    writeFile(QStringLiteral("MACautro.txt"), listOf(1, 3));
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    startMac();

    // The switch boots, takes row 0's address, and says nothing more.
    ASSERT_TRUE(switchTakes(addressOf(1)).contains("m " + addressOf(1)));
    EXPECT_TRUE(readFile(QStringLiteral("macsent.txt")).contains(addressOf(1)))
        << "the address went out before it was recorded";

    // The operator leaves MAC programming and comes back to it.
    esc();
    focusMain();
    x->key(QStringLiteral("Escape"));
    const unsigned long box = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(box, 0u) << "the unconfirmed send was not shown";
    keep(x->grab(box), QStringLiteral("unconfirmed"));
    answerBox(box, QStringLiteral("y"));

    ASSERT_TRUE(waitFor([&] {
        // Named by its line in the list file, as the operator reads rows.
        return readFile(QStringLiteral("macskipped.txt")).startsWith("1\tsn0001\t" + addressOf(1));
    })) << readFile(QStringLiteral("macskipped.txt")).constData();
    EXPECT_EQ(readFile(QStringLiteral("macna.txt")), QByteArray("1\r\n"));
    // The next switch gets the next row; the skipped address never goes out again.
    const QByteArray sent = switchTakes(addressOf(2));
    EXPECT_TRUE(sent.contains("m " + addressOf(2))) << sent.constData();
    EXPECT_FALSE(sent.contains(addressOf(1)));
}

TEST_F(MacSends, ANewListSaysWhereItStarts)
{
    writeFile(QStringLiteral("MACautro.txt"), listOf(1, 2));
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    startMac();
    switchTakes(addressOf(1));
    device("m " + addressOf(1) + "\r\nMAC address: 00:1a:2b:3c:4d:01\r\n");
    ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("macna.txt")) == "1\r\n"; }));

    // A new list, and the counter set back for it, as the guide says.
    esc();
    writeFile(QStringLiteral("MACautro.txt"), listOf(20, 3));
    writeFile(QStringLiteral("macna.txt"), "0\r\n");
    focusMain();
    x->key(QStringLiteral("Escape"));
    const unsigned long box = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(box, 0u) << "the new list was not named";
    keep(x->grab(box), QStringLiteral("new-list"));
    answerBox(box, QStringLiteral("Return"));
    const QByteArray sent = switchTakes(addressOf(20));
    EXPECT_TRUE(sent.contains("m " + addressOf(20))) << sent.constData();
}

TEST_F(MacSends, ClosingWithTheRowCounterUnwrittenAsksFirst)
{
    writeFile(QStringLiteral("MACautro.txt"), listOf(1, 3));
    startMac();
    // The counter file cannot be replaced: a folder stands where it goes.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("macna.txt")));
    switchTakes(addressOf(1));
    device("m " + addressOf(1) + "\r\nMAC address: 00:1a:2b:3c:4d:01\r\n");
    const unsigned long told = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(told, 0u) << "the failed counter write was not told";
    answerBox(told, QStringLiteral("Return"));

    x->close(win);
    const unsigned long asked = waitBox(QStringLiteral("串口通信"));
    ASSERT_NE(asked, 0u) << "the window closed without a word";
    keep(x->grab(asked), QStringLiteral("close-asks"));
    answerBox(asked, QStringLiteral("n"));
    EXPECT_FALSE(app.waitForFinished(1500)) << "the program ended after No";
    EXPECT_NE(x->geometry(win), QRect());

    // The disk is put right: the close writes the row and the program ends without asking.
    ASSERT_TRUE(QDir(path(QStringLiteral("macna.txt"))).removeRecursively());
    x->close(win);
    EXPECT_TRUE(app.waitForFinished(kWaitMs)) << "the program did not end";
    EXPECT_EQ(readFile(QStringLiteral("macna.txt")), QByteArray("1\r\n"));
}

} // namespace
} // namespace bt::test
