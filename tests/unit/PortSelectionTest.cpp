// The port box: lock rule, the two baud dialogs and the settings the port opens with.

#include "fakes/Rig.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// The dialog caption and both prompt texts are compared character for character with what the form
// shows.
const QString kCaption = QStringLiteral("Orvella 串口通信");
const QString kFirst = QStringLiteral(
    "请选择串口波特率：是，表示“9600,n,8,1”,否，表示“57600,n,8,1”。\r\n取消，表示“115200,n,8,1”。");
const QString kSecond =
    QStringLiteral("请选择串口波特率：是，表示“115200,n,8,1”,否，表示“38400,n,8,1”。\r\n");

// The key is passed by reference and the handler's result is returned. 0 means the handler
// swallowed the Enter, while key::Enter coming back means it was left alone.
int enter(Rig &rig)
{
    int k = key::Enter;
    rig.form->Text1_KeyPress(k);
    return k;
}

// The mouse press unlocks the box first. The text is set directly, so no key event reaches the
// form.
void unlockAndType(Rig &rig, const QString &text)
{
    rig.form->Text1_MouseDown(mouse::Left, 0);
    rig.text1.setText(text);
}

// The port record line expected for one open with these settings and 10240-byte reads.
QString opened(int port, const QString &settings)
{
    return QStringLiteral("open COM%1 %2 reads of 10240").arg(port).arg(settings);
}

TEST(PortSelection, FirstEnterAsksOnceAndOpensInTableOrder)
{
    struct Row {
        const char *name;
        Answer answer;
        const char *settings;
    };
    // The first dialog's Yes, No and Cancel answers map to the three settings in the order the
    // prompt lists them.
    for (Row r : {Row{"yes", Answer::Yes, "9600,n,8,1"}, Row{"no", Answer::No, "57600,n,8,1"},
                  Row{"cancel", Answer::Cancel, "115200,n,8,1"}}) {
        Rig rig;
        rig.load();
        unlockAndType(rig, "1");
        rig.dialogs.answer(r.answer);
        EXPECT_EQ(enter(rig), 0) << r.name;
        ASSERT_EQ(rig.dialogs.shown().size(), 1u) << r.name;
        EXPECT_EQ(rig.dialogs.shown()[0].text, kFirst);
        EXPECT_EQ(rig.dialogs.shown()[0].title, kCaption);
        EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::YesNoCancel);
        EXPECT_EQ(rig.port.properties(), QStringList{opened(1, QString::fromLatin1(r.settings))})
            << r.name;
        EXPECT_TRUE(rig.port.isOpen());
        EXPECT_TRUE(rig.text1.isLocked());
        EXPECT_EQ(rig.session().mode.lastport, 1);
        EXPECT_EQ(rig.session().mode.band, QString::fromLatin1(r.settings));
    }
}

TEST(PortSelection, SameNumberAgainOffersTheSecondDialogWithout38400Otherwise)
{
    Rig rig;
    rig.load();
    unlockAndType(rig, "1");
    rig.dialogs.answer(Answer::Yes);
    enter(rig);
    rig.port.clearRecord();

    // A mouse press and the same number: CommPort is not written again; Cancel, then No.
    unlockAndType(rig, "1");
    // The answers are used in queue order. Cancel on the first dialog brings up the second, Yes/No
    // one, where No gives 38400.
    rig.dialogs.answer(Answer::Cancel);
    rig.dialogs.answer(Answer::No);
    enter(rig);
    ASSERT_EQ(rig.dialogs.shown().size(), 3u);
    EXPECT_EQ(rig.dialogs.shown()[2].text, kSecond);
    EXPECT_EQ(rig.dialogs.shown()[2].buttons, Buttons::YesNo);
    EXPECT_EQ(rig.dialogs.shown()[2].title, kCaption);
    // The key into the unlocked box closed the open port first.
    EXPECT_EQ(rig.port.properties(),
              (QStringList{QStringLiteral("close"), opened(1, QStringLiteral("38400,n,8,1"))}));
    EXPECT_EQ(rig.session().mode.band, QStringLiteral("38400,n,8,1"));

    // Cancel then Yes gives 115200.
    rig.form->Text1_MouseDown(mouse::Left, 0);
    rig.dialogs.answer(Answer::Cancel);
    rig.dialogs.answer(Answer::Yes);
    enter(rig);
    EXPECT_EQ(rig.session().mode.band, QStringLiteral("115200,n,8,1"));
}

TEST(PortSelection, NumbersWithDecimalsAndBlanksCount)
{
    struct Row {
        const char *text;
        int port;
    };
    // The text is read as a number and any fraction is dropped: "3.9" opens COM3. Surrounding
    // blanks and a plus sign are accepted.
    for (Row r : {Row{"3.9", 3}, Row{" 5 ", 5}, Row{"+2", 2}}) {
        Rig rig;
        rig.load();
        unlockAndType(rig, r.text);
        rig.dialogs.answer(Answer::Yes);
        enter(rig);
        EXPECT_EQ(rig.port.commPort(), r.port) << r.text;
        EXPECT_EQ(rig.session().mode.lastport, r.port) << r.text;
        EXPECT_TRUE(rig.port.isOpen()) << r.text;
    }
}

TEST(PortSelection, KeysInTheBoxAndLockRule)
{
    Rig rig;
    rig.load();
    unlockAndType(rig, "1");
    rig.dialogs.answer(Answer::Yes);
    enter(rig);
    ASSERT_TRUE(rig.port.isOpen());

    // Enter in the locked box does nothing at all.
    rig.port.clearRecord();
    // A locked box hands Enter back unchanged, and the port and dialogs see nothing.
    EXPECT_EQ(enter(rig), key::Enter);
    EXPECT_TRUE(rig.port.isOpen());
    EXPECT_TRUE(rig.port.properties().isEmpty());
    EXPECT_EQ(rig.dialogs.shown().size(), 1u);

    // A digit typed into the unlocked box closes the open port at once, and is left to the box.
    rig.form->Text1_MouseDown(mouse::Right, 1);
    EXPECT_FALSE(rig.text1.isLocked());
    // The unlocking press selects the old number, so the typed one replaces it; a press
    // in the box already unlocked leaves the operator's cursor alone.
    EXPECT_TRUE(rig.text1.selectedAll());
    rig.text1.clearSelection();
    rig.form->Text1_MouseDown(mouse::Left, 0);
    EXPECT_FALSE(rig.text1.selectedAll());
    // The digit comes back unchanged, so the box still shows it. The open port is closed exactly
    // once.
    int k = '2';
    rig.form->Text1_KeyPress(k);
    EXPECT_EQ(k, '2');
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.port.closes(), 1);

    // Text that is not a number: Enter does nothing beyond closing; no message.
    rig.text1.setText("COM1");
    // Text that is not a number hands Enter back and shows no dialog, whether it holds letters or
    // nothing at all.
    EXPECT_EQ(enter(rig), key::Enter);
    EXPECT_EQ(rig.dialogs.shown().size(), 1u);
    rig.text1.setText("");
    EXPECT_EQ(enter(rig), key::Enter);
    EXPECT_EQ(rig.dialogs.shown().size(), 1u);
}

TEST(PortSelection, OpenFailureTellsTheOperatorAndLeavesTheBoxOpenForCorrection)
{
    Rig rig;
    rig.load();
    rig.port.setOpenFailure(
        PortError{4, QStringLiteral("/dev/ttyUSB3"), QStringLiteral("No such file or directory")});
    rig.port.setAvailable({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")});
    unlockAndType(rig, "4");
    rig.dialogs.answer(Answer::Yes);
    enter(rig);
    // The second dialog is the failure message. It names the COM number, the device tried, the
    // system's reason and the ports that are available.
    ASSERT_EQ(rig.dialogs.shown().size(), 2u);
    const ShownBox &box = rig.dialogs.shown()[1];
    EXPECT_TRUE(box.text.contains(QStringLiteral("COM4"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("/dev/ttyUSB3")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("No such file or directory")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.text1.isLocked());
    // A failed open leaves lastport at 0, and the box stays unlocked so the operator can type
    // another number.
    EXPECT_EQ(rig.session().mode.lastport, 0);
}

TEST(PortSelection, NumbersThePortCannotUseAreRefusedWithAMessage)
{
    // Zero, a negative number, a number above the range and an exponent form are all refused. Each
    // gets a message naming the allowed range, and the port stays closed.
    for (const char *text : {"0", "-3", "70000", "1e30"}) {
        Rig rig;
        rig.load();
        rig.port.setOpenFailure(PortError{0, QString(), QStringLiteral("串口号无效")});
        unlockAndType(rig, text);
        rig.dialogs.answer(Answer::Yes);
        enter(rig);
        ASSERT_EQ(rig.dialogs.shown().size(), 2u) << text;
        EXPECT_TRUE(rig.dialogs.shown()[1].text.contains(QStringLiteral("1 到 32767")))
            << text << rig.dialogs.shown()[1].text.toStdString();
        EXPECT_FALSE(rig.port.isOpen()) << text;
        EXPECT_FALSE(rig.text1.isLocked()) << text;
    }
}

TEST(PortSelection, PortErrorClosesAndTellsTheOperatorInLabel1)
{
    Rig rig;
    rig.load();
    rig.openPort();
    // An error on the open port closes it and puts both the disconnect text and the system reason
    // into Label1.
    rig.port.failError(QStringLiteral("Input/output error"));
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("串口已断开")));
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("Input/output error")));
}

} // namespace

namespace
{

// The device exists but the operator may not open it: the message says how to get the
// right (join the device's group, log in again) instead of a bare system error.
TEST(PortSelection, PermissionFailureSaysHowToJoinTheDevicesGroup)
{
    struct Case {
        const char *name;
        QString group;    // the device's group as the port reports it
        QString expected; // the group the message names
    };
    // An unknown group or root falls back to dialout in the usermod hint. Any other group is named
    // as the port reports it.
    const Case cases[] = {{"dialout", QStringLiteral("dialout"), QStringLiteral("dialout")},
                          {"GroupUnknown", QString(), QStringLiteral("dialout")},
                          {"RootOwned", QStringLiteral("root"), QStringLiteral("dialout")},
                          {"OtherGroup", QStringLiteral("uucp"), QStringLiteral("uucp")}};
    for (const Case &c : cases) {
        Rig rig;
        rig.load();
        PortError e;
        e.commPort = 1;
        e.devicePath = QStringLiteral("/dev/serial/by-id/usb-FTDI_A1-if00-port0");
        e.reason = QStringLiteral("Permission denied");
        e.permissionDenied = true;
        e.group = c.group;
        rig.port.setOpenFailure(e);
        unlockAndType(rig, "1");
        rig.dialogs.answer(Answer::Yes);
        enter(rig);
        ASSERT_EQ(rig.dialogs.shown().size(), 2u) << c.name;
        const QString text = rig.dialogs.shown()[1].text;
        EXPECT_TRUE(text.contains(QStringLiteral("sudo usermod -aG %1 $USER").arg(c.expected)))
            << c.name << " " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("重新登录"))) << c.name;
        EXPECT_TRUE(text.contains(e.devicePath)) << c.name;
        EXPECT_FALSE(rig.port.isOpen()) << c.name;
        EXPECT_FALSE(rig.text1.isLocked()) << c.name;
    }
}

// A failed port mapped by the ports file names that file and lists the stable by-id names. It
// gives no usermod hint, because this failure is not a permission failure.
TEST(PortSelection, OpenFailureOfAMappedPortNamesThePortsFileAndListsStableNames)
{
    Rig rig;
    rig.load();
    const QString ini = rig.files->path(QStringLiteral("/benchterm.ini"));
    PortError e;
    e.commPort = 2;
    e.devicePath = QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303-if00-port0");
    e.reason = QStringLiteral("No such file or directory");
    e.mappedBy = ini;
    rig.port.setOpenFailure(e);
    const QString stable =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_A1-if00-port0（现为 /dev/ttyUSB0）");
    rig.port.setAvailable({stable, QStringLiteral("/dev/ttyS0")});
    unlockAndType(rig, "2");
    rig.dialogs.answer(Answer::Yes);
    enter(rig);
    ASSERT_EQ(rig.dialogs.shown().size(), 2u);
    const QString text = rig.dialogs.shown()[1].text;
    EXPECT_TRUE(text.contains(e.devicePath)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("由 %1 指定").arg(ini))) << text.toStdString();
    EXPECT_TRUE(text.contains(stable)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("usermod"))) << text.toStdString();
}

} // namespace
