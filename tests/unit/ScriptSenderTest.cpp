// A click on the window: the factory-reset offer, the direct sending of a loaded BIOS or
// OS script, the paced sender (Timer1, one line per 50 ms tick) and the final line end of a
// factory reset (Timer5, 3 s).

#include "fakes/DuringYield.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bt;
using namespace bt::fake;

namespace
{

const QString kQuestion = QStringLiteral("是否要清空配置，如果选择“是”，则恢复默认出厂设置。");

// One group of port writes that share one virtual time: the time in milliseconds, the joined text
// and the number of writes. The defaulted == lets EXPECT_EQ compare whole vectors of them.
struct Burst {
    double atMs;
    QString text;
    int writes;
    bool operator==(const Burst &) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Burst in failure
// messages. The text is passed through visible() before it is printed.
void PrintTo(const Burst &b, std::ostream *os)
{
    *os << "{" << b.atMs << " ms, \"" << visible(b.text).toStdString() << "\", " << b.writes
        << " writes}";
}

// The writes grouped by their virtual time: one burst per tick or per direct line.
std::vector<Burst> bursts(const Rig &rig)
{
    std::vector<Burst> out;
    for (const PortWrite &w : rig.port.writes()) {
        // The duration's count is divided by 1e6 to give milliseconds, so a write at the 50 ms
        // tick reads 50.0.
        const double at = double(w.at.count()) / 1e6;
        // A write joins the previous burst only when its time is exactly equal. For example, the
        // tick at 50 ms that writes "erase startup" one character at a time becomes one burst of
        // 13 writes.
        if (!out.empty() && out.back().atMs == at) {
            out.back().text += w.text;
            ++out.back().writes;
        } else {
            out.push_back({at, w.text, 1});
        }
    }
    return out;
}

// A loaded rig with the port open, the clock at 0 and nothing recorded.
void ready(Rig &rig)
{
    rig.load();
    rig.openPort();
    // Drops what load() and openPort() wrote and journalled, so each test sees only the effects of
    // its own click.
    rig.port.clearRecord();
    rig.journal.clear();
}

// Uses the same nanosecond-to-millisecond conversion as bursts().
double nowMs(const Rig &rig)
{
    return double(rig.clock.now().count()) / 1e6;
}

TEST(FactoryReset, NothingPendingAsksTheQuestionInEitherControlMode)
{
    // The question must appear whether machine control (ctrlb) is off or on.
    for (bool machine : {false, true}) {
        Rig rig;
        rig.writeFile("/erase.txt", "erase\r\n");
        ready(rig);
        rig.session().mode.ctrlb = machine;
        // outs and bub start false so the test can see that the click sets both back to true even
        // when the answer is Cancel.
        rig.session().receive.outs = false;
        rig.session().receive.bub = false;
        // Queues Cancel as the reply to the next dialog the form shows.
        rig.dialogs.answer(Answer::Cancel);

        rig.form->Form_Click();
        // Five seconds of virtual time goes past the 3 s terminator delay, so a timer wrongly left
        // running would show up as writes.
        rig.clock.runFor(ms(5000));

        ASSERT_EQ(rig.dialogs.shown().size(), 1u);
        EXPECT_EQ(rig.dialogs.shown()[0].text, kQuestion);
        EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("Orvella@串口通信"));
        EXPECT_EQ(rig.dialogs.shown()[0].buttons, Buttons::OkCancel);
        // Enter must not wipe the switch: Cancel is the default.
        EXPECT_EQ(rig.dialogs.shown()[0].defaultButton, DefaultButton::Second);
        EXPECT_TRUE(rig.session().receive.outs);
        EXPECT_TRUE(rig.session().receive.bub);
        EXPECT_TRUE(rig.port.writes().empty()) << "Cancel sends nothing";
        EXPECT_FALSE(rig.session().script.sd);
        EXPECT_FALSE(rig.session().ui.Timer1.isEnabled() || rig.session().ui.Timer5.isEnabled());
    }
}

TEST(FactoryReset, OkSendsOneLinePerTickAndTheLineEndOnceAtThreeSeconds)
{
    Rig rig;
    rig.writeFile("/erase.txt", "erase startup\r\nreboot\r\ny\r\n");
    ready(rig);
    rig.dialogs.answer(Answer::Ok);

    rig.form->Form_Click();
    // Right after the click, before any tick, the paced sender is marked running and its line
    // counter stands at 1.
    EXPECT_TRUE(rig.session().script.sd);
    EXPECT_DOUBLE_EQ(rig.session().script.sdline, 1);
    rig.clock.runFor(ms(7000));

    // Each line goes out one character per write without its CR, so the LF left by the split leads
    // the next line. "erase startup" is 13 writes at 50 ms, "\nreboot" is 7 at 100 ms and "\ny" is
    // 2 at 150 ms. Timer5 adds one CR LF at 3000 ms.
    const std::vector<Burst> want{{50, QStringLiteral("erase startup"), 13},
                                  {100, QStringLiteral("\nreboot"), 7},
                                  {150, QStringLiteral("\ny"), 2},
                                  {3000, QStringLiteral("\r\n"), 1}};
    EXPECT_EQ(bursts(rig), want);
    EXPECT_FALSE(rig.session().script.sd) << "cleared at the tick after the last line";
    EXPECT_FALSE(rig.session().ui.Timer1.isEnabled());
    EXPECT_FALSE(rig.session().ui.Timer5.isEnabled());

    // Afterwards the next click asks again.
    rig.form->Form_Click();
    // A second dialog shows that a finished reset leaves nothing pending.
    EXPECT_EQ(rig.dialogs.shown().size(), 2u);
}

TEST(FactoryReset, LongScriptGetsTheLineEndBetweenTwoOfItsLines)
{
    QByteArray script;
    // The script has 80 lines, l1 to l80. At one line per 50 ms tick, sending lasts until 4000 ms,
    // well past the terminator at 3000 ms.
    for (int i = 1; i <= 80; ++i)
        script += "l" + QByteArray::number(i) + "\r\n";
    Rig rig;
    rig.writeFile("/erase.txt", script);
    ready(rig);
    rig.dialogs.answer(Answer::Ok);
    rig.form->Form_Click();
    rig.clock.runFor(ms(6000));

    // Ticks at 50 ms steps: the terminator at 3000 ms falls between lines 60 and 61.
    const QString all = rig.port.written();
    // Lines are sent without their CR, so the only CR LF in the whole output is the terminator's.
    EXPECT_EQ(all.count(QStringLiteral("\r\n")), 1);
    const qsizetype at = all.indexOf(QStringLiteral("\r\n"));
    // The 60th tick lands at 60 × 50 = 3000 ms, the same time as Timer5. l60 is written first and
    // l61 follows at 3050 ms.
    EXPECT_TRUE(all.left(at).endsWith(QStringLiteral("\nl60")));
    EXPECT_TRUE(all.mid(at + 2).startsWith(QStringLiteral("\nl61")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("\nl80")));
    for (const PortWrite &w : rig.port.writes()) {
        if (w.text == QStringLiteral("\r\n")) {
            EXPECT_EQ(w.at, ms(3000));
        }
    }
}

TEST(FactoryReset, MissingOrEmptyResetScriptIsNamedAndNothingIsSent)
{
    // nullptr leaves erase.txt absent and "" creates it empty; both cases must behave the same.
    for (const char *content : {static_cast<const char *>(nullptr), ""}) {
        Rig rig;
        if (content)
            rig.writeFile("/erase.txt", content);
        ready(rig);
        rig.dialogs.answer(Answer::Ok);
        rig.form->Form_Click();
        rig.clock.runFor(ms(5000));
        EXPECT_TRUE(rig.port.writes().empty());
        // Label1 must name the full path of the reset script.
        EXPECT_TRUE(rig.label1.caption().contains(rig.path("/erase.txt")))
            << rig.label1.caption().toStdString();
        EXPECT_FALSE(rig.session().script.sd);
        EXPECT_FALSE(rig.session().ui.Timer1.isEnabled() || rig.session().ui.Timer5.isEnabled());
    }
}

// script is the text put into bstring. perTick lists what each successive 50 ms tick must write,
// one string per tick.
struct SplitCase {
    const char *name;
    const char *script;
    std::vector<const char *> perTick;
};

class PacedSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(PacedSplit, SendsEachLineCharacterByCharacterOnePerTick)
{
    const SplitCase &c = GetParam();
    Rig rig;
    ready(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    // Setting sd with a script already in bstring skips the question, and the click starts the
    // paced sender.
    f.script.sd = true;
    f.script.bstring = QString::fromUtf8(c.script);

    form.Form_Click();
    rig.clock.runFor(ms(1000));

    std::vector<Burst> want;
    // Expected bursts start at 50 ms and step by 50 ms. Each is written one character per write,
    // so writes equals the string's length in UTF-16 units.
    double at = 50;
    for (const char *t : c.perTick) {
        const QString s = QString::fromUtf8(t);
        want.push_back({at, s, int(s.size())});
        at += 50;
    }
    EXPECT_EQ(bursts(rig), want);
    EXPECT_FALSE(f.script.sd);
    EXPECT_FALSE(f.ui.Timer1.isEnabled());
    // n lines take n ticks and one more to stop.
    EXPECT_EQ(rig.timer1.ticks(), int(c.perTick.size()) + 1);
    EXPECT_TRUE(rig.dialogs.shown().empty());
}

// lastCommandUnended shows that a tail without CR LF is never sent. emptyScript writes nothing and
// stops on its first tick.
INSTANTIATE_TEST_SUITE_P(
    Scripts, PacedSplit,
    ::testing::Values(
        SplitCase{"twoCommandsEnded", "show ver\r\nshow run\r\n", {"show ver", "\nshow run"}},
        SplitCase{"lastCommandUnended", "show ver\r\nshow run", {"show ver"}},
        SplitCase{"emptyScript", "", {}}, SplitCase{"chinese", "描述 交换机\r\n", {"描述 交换机"}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(DirectSend, BiosAndOsBothPendingSendTheTextTwiceWithTheirOwnClearOrder)
{
    Rig rig;
    ready(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    // With both flags set, the same text goes out twice, BIOS loop first.
    f.script.bs = f.script.os = true;
    f.receive.outs = false;
    f.script.bstring = QStringLiteral("one\r\ntwo\r\n");

    form.Form_Click();

    // Each line is followed by a pause of hold x 20 ms; the whole send happens in the click.
    const std::vector<Burst> want{{0, QStringLiteral("one"), 1},
                                  {20, QStringLiteral("\ntwo"), 1},
                                  {40, QStringLiteral("one"), 1},
                                  {60, QStringLiteral("\ntwo"), 1}};
    std::vector<Burst> got = bursts(rig);
    // The pause is "more than" its length; compare to the millisecond.
    for (Burst &b : got)
        b.atMs = std::round(b.atMs);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(f.script.bs || f.script.os);
    EXPECT_TRUE(f.receive.outs);
    // Lines are sent one after another, so each 20 ms pause advances the virtual clock before the
    // next write: 0, 20, 40, 60.
    EXPECT_EQ(rig.events.passes(), 2) << "one pass of pending events before each loop";
    EXPECT_TRUE(rig.dialogs.shown().empty());

    // BIOS loop: write, clear, pause; OS loop: write, pause, clear.
    QStringList seq;
    for (const QString &line : rig.journal.lines()) {
        // A journal line carries its time from the second character up to the first space. The
        // time is rounded to whole milliseconds.
        const QString at =
            QString::number(std::lround(line.mid(1, line.indexOf(u' ') - 1).toDouble()));
        if (line.contains(QStringLiteral("port.write")))
            seq << at + QStringLiteral(" write");
        else if (line.contains(QStringLiteral("OutBufferCount=0")))
            seq << at + QStringLiteral(" clear");
    }
    // The BIOS loop clears the output buffer right after each write (0/0, 20/20). The OS loop
    // clears after the pause (40 write then 60 clear), so the OS run ends with a clear at 80 ms.
    EXPECT_EQ(seq, (QStringList{"0 write", "0 clear", "20 write", "20 clear", "40 write",
                                "60 clear", "60 write", "80 clear"}));
}

TEST(DirectSend, PauseFollowsHoldAndThePacedSenderDoesNot)
{
    Rig rig;
    ready(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    // hold 2 makes each direct pause 2 × 20 = 40 ms.
    f.keyLine.hold = 2;
    f.script.bs = true;
    f.script.sd = true;
    f.script.bstring = QStringLiteral("a\r\nb\r\nc\r\n");

    form.Form_Click();
    // The click returns only after three lines and three pauses: 3 × 40 = 120 ms.
    const double afterDirect = nowMs(rig);
    rig.clock.runFor(ms(400));

    const std::vector<Burst> got = bursts(rig);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_NEAR(got[1].atMs - got[0].atMs, 40, 0.01);
    EXPECT_NEAR(got[2].atMs - got[1].atMs, 40, 0.01);
    EXPECT_NEAR(afterDirect, 120, 0.01);
    // The paced sender's first tick comes 50 ms after the click returns. Its ticks stay 50 ms
    // apart whatever hold is.
    EXPECT_NEAR(got[3].atMs, afterDirect + 50, 0.01);
    EXPECT_NEAR(got[4].atMs - got[3].atMs, 50, 0.01);
    EXPECT_NEAR(got[5].atMs - got[4].atMs, 50, 0.01);
}

TEST(DirectSend, MachineControlSkipsTheDirectSendButStartsThePacedSender)
{
    Rig rig;
    ready(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.mode.ctrlb = true;
    f.script.bs = true;
    f.script.sd = true;
    f.script.bstring = QStringLiteral("x\r\n");

    // In machine control the click writes nothing itself and leaves bs set, yet the paced sender
    // still sends "x" on its first tick.
    form.Form_Click();
    EXPECT_TRUE(rig.port.writes().empty()) << "nothing inside the click";
    EXPECT_TRUE(f.script.bs) << "the flag stays set";
    rig.clock.runFor(ms(200));
    EXPECT_EQ(rig.port.written(), QStringLiteral("x"));
    EXPECT_FALSE(f.script.sd);
}

// The direct send yields to pending events once after splitting its script; whatever
// splits another text meanwhile must not change what it sends.
class DirectSendYield : public ::testing::TestWithParam<Resplitter>
{
};

TEST_P(DirectSendYield, SendsTheLinesSplitBeforeThePass)
{
    // The check runs once with only bs pending and once with only os pending.
    for (const bool bios : {true, false}) {
        SCOPED_TRACE(bios ? "bs" : "os");
        Rig rig;
        ready(rig);
        Form1 &form = *rig.form;
        Session &f = form.session();
        (bios ? f.script.bs : f.script.os) = true;
        f.script.bstring = QStringLiteral("one\r\ntwo\r\n");
        // mark keeps kNotRun unless the queued resplit runs during the pending-events pass. The
        // ASSERT_NE below proves that pass happened, and writesFrom takes the writes from mark on.
        size_t mark = kNotRun;
        queueResplit(rig, GetParam(), &mark);

        form.Form_Click();

        ASSERT_NE(mark, kNotRun);
        EXPECT_EQ(writesFrom(rig, mark), (QStringList{"one", "\ntwo"}));
    }
}

// One instance is made per entry of resplitters(), each named by resplitterName.
INSTANTIATE_TEST_SUITE_P(DuringThePass, DirectSendYield, ::testing::ValuesIn(resplitters()),
                         resplitterName<::testing::TestParamInfo<Resplitter>>);

TEST(PacedSender, NewFileWhileSendingContinuesAtTheSameLineNumber)
{
    Rig rig;
    rig.writeFile("/second.txt", "B1\r\nB2\r\nB3\r\nB4\r\n");
    ready(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.script.sd = true;
    f.script.bstring = QStringLiteral("A1\r\nA2\r\nA3\r\nA4\r\n");
    form.Form_Click();
    rig.clock.runFor(ms(100)); // lines 1 and 2 of the first file

    rig.dialogs.chooseFile(rig.path("/second.txt"));
    form.Option1_Click(2);
    form.Form_Click(); // the sender runs: no restart from line 1
    rig.clock.runFor(ms(500));

    QStringList lines;
    for (const Burst &b : bursts(rig))
        lines << b.text;
    EXPECT_EQ(lines, (QStringList{"A1", "\nA2", "\nB3", "\nB4"}));
    EXPECT_TRUE(rig.dialogs.shown().empty());
}

TEST(PacedSender, ClosedPortSendsNothingAndStillFinishes)
{
    Rig rig;
    rig.writeFile("/BIOS.txt", "boot\r\n");
    // There is no openPort() here, so the port stays closed for the whole test.
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    form.Option1_Click(0);
    f.script.sd = true;
    f.script.bstring = QStringLiteral("a\r\nb\r\n");
    form.Form_Click();
    rig.clock.runFor(ms(500));
    // With the port closed, the ticks write nothing, yet bs and sd must both end cleared and
    // Timer1 stopped.
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_FALSE(f.script.bs || f.script.sd);
    EXPECT_FALSE(f.ui.Timer1.isEnabled());
}

TEST(WindowClick, KeyPreviewComesBackOnlyWhileTheViewIsHidden)
{
    for (bool viewShown : {false, true}) {
        Rig rig;
        ready(rig);
        Form1 &form = *rig.form;
        Session &f = form.session();
        rig.view1.setVisible(viewShown);
        f.mode.KeyPreview = false;
        f.script.sd = true; // no question
        // Every option button is set beforehand, so the check below sees the click reset all of
        // them and move focus to Option2.
        for (auto &o : rig.option1)
            o->setValue(true);
        rig.option2.setValue(true);

        form.Form_Click();

        EXPECT_EQ(f.mode.KeyPreview, !viewShown);
        EXPECT_TRUE(rig.option2.hasFocus());
        for (auto &o : rig.option1)
            EXPECT_FALSE(o->value());
        EXPECT_FALSE(rig.option2.value());
    }
}

} // namespace
