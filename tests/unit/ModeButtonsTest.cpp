// The mode buttons: "bs"/"os" load a script in manual control, "sda" picks one in either
// mode, "TXT" opens the terminal view once, and Option2 switches between manual and machine
// control with the reset of the job state.

#include "fakes/Rig.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Script bodies for the fake files. Each ends in CRLF. The tests compare the loaded text with
// these bytes through fromLatin1, so they must stay plain ASCII.
const QByteArray kBios = "boot 1\r\nboot 2\r\n";
const QByteArray kOs = "load os\r\n";
const QByteArray kChosen = "show version\r\n";

// Journal lines that contain one of the needles, in order, reduced to the needle.
QStringList marks(const Rig &rig, const QStringList &needles)
{
    // Scans the journal line by line and appends every needle a line contains, in needle order. A
    // needle that never shows up is simply absent. Comparing the result with the needle list
    // itself therefore checks both that each step happened and the order they happened in.
    QStringList out;
    for (const QString &line : rig.journal.lines())
        for (const QString &n : needles)
            if (line.contains(n))
                out << n;
    return out;
}

// One row per load button and control mode. index is the Option1 button (0 loads BIOS.txt, 1 loads
// OS.txt), machine is written to ctrlb, bs and os are the flags expected afterwards, and bstring
// is the script text expected afterwards.
struct LoadCase {
    const char *name;
    int index;
    bool machine;
    bool bs;
    bool os;
    const char *bstring;
};

// An empty fixture whose only job is to carry the LoadCase parameter into each test.
class ScriptButtons : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(ScriptButtons, LoadOnlyInManualControl)
{
    const LoadCase &c = GetParam();
    Rig rig;
    rig.writeFile("/BIOS.txt", kBios);
    rig.writeFile("/OS.txt", kOs);
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // ctrlb must be set before the click because the button reads it at that moment. In the
    // machine rows the load is refused.
    f.mode.ctrlb = c.machine;
    // A known earlier text, so a refused load shows up as bstring still reading "before".
    f.script.bstring = QStringLiteral("before");

    form.Option1_Click(c.index);

    EXPECT_EQ(f.script.bs, c.bs);
    EXPECT_EQ(f.script.os, c.os);
    EXPECT_FALSE(f.script.sd);
    EXPECT_EQ(f.script.bstring, QString::fromLatin1(c.bstring));
    // No row, loaded or refused, shows a dialog or writes to the port. A load only stages the
    // script for a later send.
    EXPECT_TRUE(rig.dialogs.shown().empty()) << "no message in any case";
    EXPECT_TRUE(rig.port.writes().empty());
}

// Each instance is named after its row, so a failure names the button and mode that broke.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ScriptButtons,
    ::testing::Values(LoadCase{"biosManual", 0, false, true, false, kBios.constData()},
                      LoadCase{"osManual", 1, false, false, true, kOs.constData()},
                      LoadCase{"biosMachine", 0, true, false, false, "before"},
                      LoadCase{"osMachine", 1, true, false, false, "before"}),
    [](const auto &row) { return std::string(row.param.name); });

// The flags add up while the text does not. After BIOS then OS, both bs and os are set, but
// bstring holds only the OS script.
TEST(ModeButtons, OsAfterBiosReplacesTheTextAndKeepsBothFlags)
{
    Rig rig;
    rig.writeFile("/BIOS.txt", kBios);
    rig.writeFile("/OS.txt", kOs);
    rig.load();
    rig.form->Option1_Click(0);
    rig.form->Option1_Click(1);
    EXPECT_TRUE(rig.session().script.bs);
    EXPECT_TRUE(rig.session().script.os);
    EXPECT_EQ(rig.session().script.bstring, QString::fromLatin1(kOs));
}

TEST(ModeButtons, SdaSetsSdInBothModesEvenWhenTheDialogIsCancelled)
{
    struct Row {
        const char *name;
        bool machine;
        bool choose;
        const char *bstring;
    };
    // choose=false queues no file for the open dialog, which the fake treats as a cancel. bstring
    // then keeps "before" while sd is still set.
    for (Row r : {Row{"manualChosen", false, true, kChosen.constData()},
                  Row{"machineChosen", true, true, kChosen.constData()},
                  Row{"manualCancelled", false, false, "before"},
                  Row{"machineCancelled", true, false, "before"}}) {
        Rig rig;
        rig.writeFile("/pick.txt", kChosen);
        rig.load();
        Form1 &form = *rig.form;
        Session &f = form.session();
        f.mode.ctrlb = r.machine;
        f.script.bstring = QStringLiteral("before");
        if (r.choose)
            rig.dialogs.chooseFile(rig.path("/pick.txt"));

        form.Option1_Click(2);

        EXPECT_TRUE(f.script.sd) << r.name;
        EXPECT_EQ(f.script.bstring, QString::fromLatin1(r.bstring)) << r.name;
        // The dialog receives exactly this one filter string, whatever the mode and whether or not
        // a file is picked.
        EXPECT_EQ(rig.dialogs.filters(), QStringList{QStringLiteral("文本文件*.txt|*.txt")});
        EXPECT_FALSE(f.script.bs);
        EXPECT_FALSE(f.script.os);
    }
}

// bs and sd are both pending, but bstring holds only the chosen file, because the sda load
// replaced the BIOS text. None of the BIOS lines reach the port.
TEST(ModeButtons, BiosThenSdaSendsTheChosenFileTwice)
{
    Rig rig;
    rig.writeFile("/BIOS.txt", kBios);
    rig.writeFile("/pick.txt", "a\r\nb\r\n");
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    form.Option1_Click(0);
    rig.dialogs.chooseFile(rig.path("/pick.txt"));
    form.Option1_Click(2);
    ASSERT_TRUE(f.script.bs && f.script.sd);

    // The click sends the pending text once at once. The 500 ms of clock time lets the paced
    // sender send it a second time. For the file "a\r\nb\r\n" the port record shows "a\nb" per
    // send.
    form.Form_Click();
    EXPECT_EQ(rig.port.written(), QStringLiteral("a\nb")) << "direct send inside the click";
    rig.clock.runFor(ms(500));
    EXPECT_EQ(rig.port.written(), QStringLiteral("a\nba\nb"));
    // Each send consumes its own flag, so after both sends neither flag is left.
    EXPECT_FALSE(f.script.bs);
    EXPECT_FALSE(f.script.sd);
    EXPECT_TRUE(rig.dialogs.shown().empty()) << "no reset question while scripts are pending";
}

TEST(ModeButtons, TxtOpensTheTerminalViewOnceAndHidesItself)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // KeyPreview starts true after load. Checking it first shows that the TXT button is what
    // clears it.
    ASSERT_TRUE(f.mode.KeyPreview);
    form.Option1_Click(3);
    EXPECT_FALSE(f.mode.KeyPreview);
    EXPECT_TRUE(rig.view1.isVisible());
    EXPECT_TRUE(rig.view1.hasFocus());
    EXPECT_FALSE(rig.window.hasBackgroundPicture());
    // Button 3 hides itself, so the terminal view can only be opened this way once per run.
    EXPECT_FALSE(rig.option1[3]->isVisible());
    EXPECT_FALSE(f.script.bs || f.script.os || f.script.sd) << "TXT loads nothing";
    // An empty filter list shows that TXT never opened the file dialog.
    EXPECT_TRUE(rig.dialogs.filters().isEmpty());
}

// Everything a job leaves behind, so the reset has something to clear.
void dirty(Rig &rig)
{
    // Every field and widget that the switch to machine control resets is given a non-default
    // value here. The test can then see each one go back.
    Session &f = rig.session();
    rig.writeFile("/110.txt", "page one\r\npage two\r\n");
    f.receive.goodgirl = 42;
    rig.label1.setCaption(QStringLiteral("旧的提示"));
    rig.label2.setCaption(QStringLiteral("page text"));
    rig.view1.setText(QStringLiteral("old console"));
    rig.surface.drawText(10, 10, QStringLiteral("drawn"));
    f.ui.Timer2.setEnabled(true);
    f.ui.Timer3.setEnabled(true);
    f.upgrade.alo = 77;
    f.upgrade.holdos = f.upgrade.holdbios = f.upgrade.biosos = f.upgrade.configbo =
        f.upgrade.configrestart = true;
    f.upgrade.rongchuobs = f.upgrade.rongchuoos = f.mac.macbios = true;
    // The pending script flags and text are set too. The switch must leave these alone.
    f.script.bs = f.script.os = f.script.sd = true;
    f.script.bstring = QStringLiteral("kept\r\n");
    // Every Option1 button and Option2 are marked pressed, so the reset clearing their values is
    // visible.
    for (auto &o : rig.option1)
        o->setValue(true);
    rig.option2.setValue(true);
}

TEST(Option2, SwitchToMachineControlResetsEveryJobStateInOrder)
{
    // The left, right and middle buttons are each run on a fresh rig. The switch does not depend
    // on which button was released.
    for (int button : {mouse::Left, mouse::Right, mouse::Middle}) {
        Rig rig;
        rig.load();
        rig.openPort();
        dirty(rig);
        Form1 &form = *rig.form;
        Session &f = form.session();
        // The journal is cleared after dirty() so marks() sees only the lines the switch writes.
        // slept0 is the clock baseline for the pauses.
        rig.journal.clear();
        const auto slept0 = rig.clock.slept();

        form.Option2_MouseUp(button, 0);

        EXPECT_TRUE(f.mode.ctrlb) << button;
        EXPECT_EQ(rig.option2.caption(), QStringLiteral("机"));
        // The open port has its output buffer cleared exactly once and nothing written to it.
        EXPECT_EQ(rig.port.clears(), 1);
        EXPECT_TRUE(rig.port.writes().empty());
        EXPECT_TRUE(rig.surface.drawn().empty());
        EXPECT_DOUBLE_EQ(f.receive.goodgirl, 0);
        EXPECT_EQ(rig.label1.caption(), QString());
        EXPECT_EQ(rig.label2.caption(), QString());
        EXPECT_EQ(rig.view1.text(), QString());
        // The reset truncates the capture log down to a single CRLF.
        EXPECT_EQ(rig.readFile("/110.txt"), QByteArray("\r\n"));
        EXPECT_FALSE(f.ui.Timer2.isEnabled());
        EXPECT_FALSE(f.ui.Timer3.isEnabled());
        EXPECT_DOUBLE_EQ(f.upgrade.alo, 0);
        EXPECT_FALSE(f.upgrade.holdos || f.upgrade.holdbios || f.upgrade.biosos ||
                     f.upgrade.configbo || f.upgrade.configrestart);
        EXPECT_FALSE(f.upgrade.rongchuobs || f.upgrade.rongchuoos || f.mac.macbios);
        for (auto &o : rig.option1)
            EXPECT_FALSE(o->value());
        EXPECT_FALSE(rig.option2.value());
        EXPECT_TRUE(rig.option2.hasFocus());
        // Pending scripts survive the switch.
        EXPECT_TRUE(f.script.bs && f.script.os && f.script.sd);
        EXPECT_EQ(f.script.bstring, QStringLiteral("kept\r\n"));
        // Two pauses of hold / 10 (2 ms each at hold 1), one before and one after.
        EXPECT_NEAR(double((rig.clock.slept() - slept0).count()) / 1e6, 4.0, 0.01);

        // Expected order: the output buffer is dropped before the surface is cleared, Label2
        // before the two timers, and Label1 last.
        const QStringList order{
            QStringLiteral("port.OutBufferCount=0"), QStringLiteral("Form1.Cls"),
            QStringLiteral("Label2.Caption=\"\""),   QStringLiteral("Timer2.Enabled=False"),
            QStringLiteral("Timer3.Enabled=False"),  QStringLiteral("Label1.Caption=\"\"")};
        EXPECT_EQ(marks(rig, order), order);
    }
}

TEST(Option2, SwitchBackClearsOnlyTheViewAndThePageText)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // The first release puts the form into machine control. dirty() then makes the state look as
    // though a job ran there.
    form.Option2_MouseUp(mouse::Left, 0);
    dirty(rig);
    f.mode.ctrlb = true;
    // The port record is cleared, so clears() counts only what the switch back does.
    rig.port.clearRecord();

    form.Option2_MouseUp(mouse::Right, 0);

    EXPECT_FALSE(f.mode.ctrlb);
    EXPECT_EQ(rig.option2.caption(), QStringLiteral("人"));
    EXPECT_FALSE(rig.option2.value());
    EXPECT_EQ(rig.label2.caption(), QString());
    EXPECT_EQ(rig.view1.text(), QString());
    // Nothing else changes.
    EXPECT_EQ(rig.port.clears(), 0);
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("旧的提示"));
    EXPECT_FALSE(rig.surface.drawn().empty());
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 42);
    EXPECT_EQ(rig.readFile("/110.txt"), QByteArray("page one\r\npage two\r\n"));
    EXPECT_TRUE(f.ui.Timer2.isEnabled() && f.ui.Timer3.isEnabled());
    EXPECT_DOUBLE_EQ(f.upgrade.alo, 77);
    EXPECT_TRUE(f.upgrade.holdos && f.upgrade.holdbios && f.upgrade.biosos && f.upgrade.configbo &&
                f.upgrade.configrestart);
    EXPECT_TRUE(f.upgrade.rongchuobs && f.upgrade.rongchuoos && f.mac.macbios);
    EXPECT_TRUE(rig.option1[0]->value()) << "the other buttons are left as they are";
}

// With no port opened, the switch skips the buffer clear but still finishes the rest of the reset,
// including macbios.
TEST(Option2, SwitchCompletesWithThePortClosed)
{
    Rig rig;
    rig.load();
    dirty(rig);
    rig.form->Option2_MouseUp(mouse::Left, 0);
    EXPECT_TRUE(rig.session().mode.ctrlb);
    EXPECT_EQ(rig.option2.caption(), QStringLiteral("机"));
    EXPECT_EQ(rig.port.clears(), 0) << "a closed port is not touched";
    EXPECT_FALSE(rig.session().mac.macbios);
}

TEST(Option2, UnwritableCaptureLogIsToldOnceAndTheSwitchCompletes)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    ASSERT_FALSE(f.page.captureLogWarned);
    // A folder in the log file's place cannot be rewritten, whoever runs the test.
    QFile::remove(rig.path("/110.txt"));
    // The capture log path is now a directory, so rewriting it fails and sets captureLogWarned.
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir(QStringLiteral("110.txt")));

    form.Option2_MouseUp(mouse::Left, 0);
    EXPECT_TRUE(f.mode.ctrlb);
    EXPECT_FALSE(f.mac.macbios);
    EXPECT_TRUE(f.page.captureLogWarned);
    // The one warning is shown in Label1 and names the log file.
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("110.txt")));

    form.Option2_MouseUp(mouse::Left, 0); // back to manual
    form.Option2_MouseUp(mouse::Left, 0); // and to machine again: not told twice
    // The third release resets again and empties Label1. captureLogWarned is already set, so no
    // new warning refills it.
    EXPECT_EQ(rig.label1.caption(), QString());
    EXPECT_TRUE(f.mode.ctrlb);
}

struct BadFileCase {
    const char *name;
    int index;          // the button pressed
    const char *file;   // the file it reads
    const char *create; // its content; nullptr: missing; "<dir>": a folder of that name
    const char *says;   // what Label1 says about it
};

class BadScriptFiles : public ::testing::TestWithParam<BadFileCase>
{
};

// Each row leaves one script file missing, empty or replaced by a folder. The button must report
// this in Label1 and still set its own flag.
TEST_P(BadScriptFiles, NameTheFileKeepTheFlagAndSendNothing)
{
    const BadFileCase &c = GetParam();
    Rig rig;
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // mid(1) drops the leading slash, so the folder is made under the rig's temporary directory
    // with the file's name.
    if (c.create && QByteArray(c.create) == "<dir>")
        QDir(rig.dir.path()).mkdir(QString::fromLatin1(c.file).mid(1));
    else if (c.create)
        rig.writeFile(c.file, c.create);
    f.script.bstring = QStringLiteral("earlier script\r\n");
    // Only the sda button (index 2) takes its file from the dialog. The other buttons read a fixed
    // path.
    if (c.index == 2)
        rig.dialogs.chooseFile(rig.path(c.file));

    form.Option1_Click(c.index);

    const QString caption = rig.label1.caption();
    EXPECT_TRUE(caption.contains(rig.path(c.file))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QString::fromUtf8(c.says))) << caption.toStdString();
    // A failed load empties bstring instead of leaving the earlier script in place. The later
    // click therefore has nothing stale to send.
    EXPECT_EQ(f.script.bstring, QString()) << "nothing of the earlier script stays in its place";
    // Exactly one flag is set, the one matching the pressed button.
    EXPECT_EQ(c.index == 0, f.script.bs);
    EXPECT_EQ(c.index == 1, f.script.os);
    EXPECT_EQ(c.index == 2, f.script.sd);

    // The click plus 4000 ms of clock time give both the direct send and the paced sender a turn.
    // Both use up the flags with an empty text and write nothing.
    form.Form_Click();
    rig.clock.runFor(ms(4000));
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_FALSE(f.script.bs || f.script.os || f.script.sd)
        << "the click and the paced sender use up the flags";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadScriptFiles,
    ::testing::Values(BadFileCase{"biosMissing", 0, "/BIOS.txt", nullptr, "无法读取"},
                      BadFileCase{"biosEmpty", 0, "/BIOS.txt", "", "是空的"},
                      BadFileCase{"osFolder", 1, "/OS.txt", "<dir>", "无法读取"},
                      BadFileCase{"chosenMissing", 2, "/gone.txt", nullptr, "无法读取"},
                      BadFileCase{"chosenEmpty", 2, "/empty.txt", "", "是空的"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ModeButtons, GoodLoadWipesAnEarlierScriptMessageOnly)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // No BIOS.txt exists yet, so this first click leaves a file message in Label1.
    form.Option1_Click(0); // BIOS.txt missing
    ASSERT_FALSE(rig.label1.caption().isEmpty());
    rig.writeFile("/BIOS.txt", kBios);
    form.Option1_Click(0);
    EXPECT_EQ(rig.label1.caption(), QString());
    EXPECT_EQ(f.script.bstring, QString::fromLatin1(kBios));

    // Text that did not come from a script load must survive a good load.
    rig.label1.setCaption(QStringLiteral("串口已断开"));
    form.Option1_Click(0);
    EXPECT_EQ(rig.label1.caption(), QStringLiteral("串口已断开")) << "other messages stay";
}

} // namespace
