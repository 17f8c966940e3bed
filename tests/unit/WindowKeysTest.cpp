// The window-level key handlers on the picture screen: control keys at once, the line sent
// on Enter with pacing, history, Backspace with the page redraw, the pacing keys, Tab
// completion on the page text, "cls", Ctrl+F and the limits of the tables.

#include "fakes/Keys.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bt;
using namespace bt::fake;

namespace
{

std::vector<Duration> gaps(const Rig &rig)
{
    std::vector<Duration> out;
    const auto &w = rig.port.writes();
    for (size_t i = 1; i < w.size(); ++i)
        out.push_back(w[i].at - w[i - 1].at);
    return out;
}

// Every write after the first came one pause after the one before.
void expectPaced(const Rig &rig, double pauseMs)
{
    for (Duration g : gaps(rig)) {
        EXPECT_GE(g, ms(pauseMs));
        EXPECT_LT(g, ms(pauseMs + 0.5));
    }
}

struct LineCase {
    const char *name;
    std::function<void(Rig &)> act;
    QString written; // everything the port received, in order
    double pauseMs;  // the pause between consecutive writes (0: not checked)
    QString sib;
    long long ib;
    int histcount;
};

class WindowLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(WindowLine, BytesOutAndLineStateAfter)
{
    const LineCase &c = GetParam();
    Rig rig;
    rig.load();
    rig.openPort();
    c.act(rig);
    const Session &f = rig.session();
    EXPECT_EQ(rig.port.written(), c.written);
    if (c.pauseMs > 0)
        expectPaced(rig, c.pauseMs);
    EXPECT_EQ(f.keyLine.sib, c.sib);
    EXPECT_EQ(f.keyLine.ib, c.ib);
    EXPECT_EQ(f.keyLine.histcount, c.histcount);
}

const QString kCr = QStringLiteral("\r");

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowLine,
    ::testing::Values(
        // Five characters, 20 ms apart, not stored (not more than 5 characters).
        LineCase{"show_enter", [](Rig &r) { typeText(*r.form, "show\r"); }, "show\r", 20, "show\r",
                 5, 0},
        // A six-character line is stored once; ib is not reset by Enter, so the second
        // line lands behind the emptied slots and is sent after them.
        LineCase{"six_characters_stored_once", [](Rig &r) { typeText(*r.form, "reset\rreset\r"); },
                 "reset\rreset\r", 0, "reset\r", 12, 1},
        // Device output during the event pass of Enter resets ib: nothing is sent, the line
        // is still stored.
        LineCase{"received_during_event_pass",
                 [](Rig &r) {
                     r.events.queue([&r] { r.port.receive(QStringLiteral("x")); });
                     typeText(*r.form, "abcdef\r");
                 },
                 "", 0, "abcdef\r", 0, 1},
        // Up recalls: Enter sends the recalled line and leaves the typed one in the buffer.
        LineCase{"up_then_enter_sends_recalled",
                 [](Rig &r) {
                     r.session().keyLine.histline[1] = QStringLiteral("show version\r");
                     r.session().keyLine.histcount = 1;
                     r.session().keyLine.histpos = 2;
                     typeText(*r.form, "ab");
                     press(*r.form, kUp);
                     press(*r.form, kEnter);
                 },
                 "show version\r", 20, "", 3, 1},
        // Backspace empties slot ib (the free one) and steps back: the next character
        // overwrites the removed one.
        LineCase{"backspace_then_retype",
                 [](Rig &r) {
                     typeText(*r.form, "ab");
                     press(*r.form, kBackspace);
                     typeText(*r.form, "c\r");
                 },
                 "ac\r", 20, "ac\r", 3, 0},
        LineCase{"backspace_on_empty_line", [](Rig &r) { press(*r.form, kBackspace); }, "", 0, "",
                 0, 0},
        // Ctrl+B goes out at once and, not consumed, once more with the next Enter.
        LineCase{"ctrl_b_at_once_and_with_enter",
                 [](Rig &r) {
                     press(*r.form, ctrl('B'));
                     press(*r.form, kEnter);
                 },
                 "\x02\x02\r", 0, "\x02\r", 2, 0},
        // Esc in manual control is sent at once and stored as the Esc character.
        LineCase{"esc_in_manual_control", [](Rig &r) { press(*r.form, kEsc); }, "\x1b", 0, "", 1,
                 0},
        // K twice: hold 0.25, 5 ms per character; the capitals are in the line too.
        LineCase{"k_twice_gives_5_ms", [](Rig &r) { typeText(*r.form, "KK\r"); }, "KK\r", 5, "KK\r",
                 3, 0},
        LineCase{"s_doubles", [](Rig &r) { typeText(*r.form, "lS\r"); }, "lS\r", 40, "lS\r", 3, 0}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(WindowKeys, UpAndDownAtStartUp)
{
    struct Row {
        const char *name;
        Key key;
    };
    for (Row r : {Row{"up", kUp}, Row{"down", kDown}}) {
        Rig rig;
        rig.load();
        rig.session().keyLine.histline[1] = QStringLiteral("slot one\r");
        EXPECT_TRUE(press(*rig.form, r.key)) << r.name << ": consumed";
        EXPECT_EQ(rig.session().keyLine.histpos, 1) << r.name;
        EXPECT_TRUE(rig.session().keyLine.histrecall) << r.name;
        // Up below 1 prints nothing; Down prints slot 1.
        const QString want = r.key.code == key::Down ? QStringLiteral("slot one") : QString();
        EXPECT_EQ(rig.surface.drawnText().remove(u'\r'), want) << r.name;
    }
}

TEST(WindowKeys, BackspaceRedrawsThePageWithoutItsLastCharacter)
{
    Rig rig;
    rig.load();
    typeText(*rig.form, "ab");
    const int clsBefore = rig.surface.clsCount();
    press(*rig.form, kBackspace);
    EXPECT_EQ(rig.session().ui.Label2.caption(), QStringLiteral("a"));
    EXPECT_EQ(rig.surface.clsCount(), clsBefore + 1);
    EXPECT_EQ(rig.surface.drawnText(), QStringLiteral("a"));
    const Rect l1 = rig.session().ui.Label1.geometry();
    ASSERT_FALSE(rig.surface.drawn().empty());
    EXPECT_EQ(rig.surface.drawn().front().x, l1.left);
    EXPECT_EQ(rig.surface.drawn().front().y, l1.top);

    // A one-character page text stays as it is; the line still shortens.
    press(*rig.form, kBackspace);
    EXPECT_EQ(rig.session().ui.Label2.caption(), QStringLiteral("a"));
    EXPECT_EQ(rig.surface.clsCount(), clsBefore + 1);
    EXPECT_EQ(rig.session().keyLine.ib, 0);
}

TEST(WindowKeys, ClsClearsAgainOnEveryKeyUntilTheNextEnter)
{
    Rig rig;
    rig.load();
    rig.openPort();
    rig.session().upgrade.holdbios = rig.session().upgrade.holdos = rig.session().upgrade.biosos =
        true;
    rig.session().ui.RichTextBox1.setText(QStringLiteral("device output"));
    typeText(*rig.form, "cls\r");
    EXPECT_EQ(rig.session().ui.Label2.caption(), QString());
    EXPECT_EQ(rig.session().ui.RichTextBox1.text(), QString());
    EXPECT_TRUE(rig.surface.drawn().empty());
    EXPECT_FALSE(rig.session().upgrade.holdbios || rig.session().upgrade.holdos ||
                 rig.session().upgrade.biosos);

    rig.session().ui.RichTextBox1.setText(QStringLiteral("more output"));
    const int cls = rig.surface.clsCount();
    typeText(*rig.form, "x");
    EXPECT_EQ(rig.surface.clsCount(), cls + 1);
    EXPECT_EQ(rig.session().ui.Label2.caption(), QString());
    EXPECT_EQ(rig.session().ui.RichTextBox1.text(), QString());

    // Enter composes a new line: "cls" is over.
    typeText(*rig.form, "\ry");
    EXPECT_EQ(rig.session().keyLine.sib, QStringLiteral("x\r"));
    EXPECT_TRUE(rig.session().ui.Label2.caption().endsWith(u'y'));
}

TEST(WindowKeys, HTogglesTimeStampsAndMarksThePage)
{
    Rig rig;
    rig.load();
    rig.session().ui.RichTextBox1.setText(QStringLiteral("abcd"));
    rig.session().receive.goodgirl = 2.7;
    typeText(*rig.form, "H");
    EXPECT_TRUE(rig.session().receive.tnt);
    EXPECT_EQ(rig.session().ui.RichTextBox1.text(), QStringLiteral("ab€€€cd"));
    EXPECT_EQ(rig.session().ui.Label2.caption(), QStringLiteral("€€€H"));
    EXPECT_EQ(rig.session().keyLine.keybuf[0], QStringLiteral("H"));
    typeText(*rig.form, "Hh");
    EXPECT_FALSE(rig.session().receive.tnt) << "H twice toggles back, lower-case h does nothing";
}

TEST(WindowKeys, CtrlOTogglesTheLineBreakCharacter)
{
    Rig rig;
    rig.load();
    press(*rig.form, ctrl('O'));
    EXPECT_EQ(rig.session().page.ufo, QStringLiteral("\n"));
    press(*rig.form, ctrl('O'));
    EXPECT_EQ(rig.session().page.ufo, QStringLiteral("\r"));
    EXPECT_TRUE(rig.surface.drawnText().startsWith(QStringLiteral("Chr(10)")));
    EXPECT_TRUE(rig.surface.drawnText().contains(QStringLiteral("Chr(13)")));
}

TEST(WindowKeys, TabCompletesTheCommandAfterThePrompt)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.Label2.setCaption(QStringLiteral("login ok\r\nSwitch#"));
    typeText(form, "sh");
    EXPECT_TRUE(press(form, kTab)) << "consumed";
    EXPECT_EQ(rig.port.written(), QStringLiteral("sh\t\t\r"));
    expectPaced(rig, 20);
    EXPECT_EQ(f.keyLine.ntf, QStringLiteral("\r\nSwitch#sh"));
    EXPECT_EQ(f.keyLine.ntfenter, QStringLiteral("sh"));
    EXPECT_EQ(f.keyLine.bntxc, 11);
    EXPECT_EQ(f.keyLine.bntxb, 11);
    EXPECT_FALSE(f.receive.outs);
    EXPECT_TRUE(f.keyLine.tabecho);
    EXPECT_EQ(f.keyLine.ib, 2 * 2 + 11 - 1);

    // A page whose last line holds no "#": the earlier command goes out again.
    rig.port.clearRecord();
    f.ui.Label2.setCaption(QStringLiteral("abc\r\nxyz"));
    f.keyLine.ib = 0;
    press(form, kTab);
    EXPECT_EQ(rig.port.written(), QStringLiteral("sh\t\t\r"));
    EXPECT_EQ(f.keyLine.bntxc, 5);
    EXPECT_EQ(f.keyLine.ib, 4);
}

TEST(WindowKeys, TabWithoutPromptOrLineBreakSendsNothing)
{
    Rig rig;
    rig.load();
    rig.openPort();
    rig.session().ui.Label2.setCaption(QStringLiteral("no prompt here"));
    press(*rig.form, kTab);
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_TRUE(rig.session().receive.outs);
    EXPECT_TRUE(rig.session().keyLine.tabecho);
}

TEST(WindowKeys, ClosedPortIgnoresControlKeysAndTabButTheStateMoves)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.Label2.setCaption(QStringLiteral("ok\r\nSwitch#"));
    press(form, ctrl('X'));
    typeText(form, "sh");
    press(form, kTab);
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_FALSE(f.receive.outs);
    EXPECT_EQ(f.keyLine.ib, 2 * 3 + f.keyLine.bntxc - 1);
    // Enter still composes and stores the line.
    f.keyLine.ib = 0;
    typeText(form, "show run\r");
    EXPECT_EQ(f.keyLine.histcount, 1);
    EXPECT_TRUE(rig.port.writes().empty());
}

TEST(WindowKeys, CtrlFShowsTheViewAndAgainHidesItAndSilencesTheWindow)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    ASSERT_TRUE(f.mode.KeyPreview);
    press(form, ctrl('F'));
    EXPECT_FALSE(f.mode.KeyPreview);
    EXPECT_TRUE(rig.view1.isVisible());
    EXPECT_TRUE(rig.view1.hasFocus()) << "the view's handlers get the next keys";
    EXPECT_FALSE(rig.window.hasBackgroundPicture());
    EXPECT_EQ(f.keyLine.ib, 0) << "the window-level key press no longer sees Ctrl+F";

    // With key preview on and the view shown, Ctrl+F hides it and silences the window.
    rig.view1.setHasFocus(false);
    f.mode.KeyPreview = true;
    press(form, ctrl('F'));
    EXPECT_FALSE(rig.view1.isVisible());
    EXPECT_TRUE(f.mode.KeyPreview);
    EXPECT_TRUE(f.keyLine.keyoff);
    typeText(form, "abc");
    EXPECT_EQ(f.keyLine.ib, 0) << "keyoff: the window-level handlers ignore every key";
}

TEST(WindowKeys, EscInMachineControlGoesThroughTheMacSwitch)
{
    // Esc is sent at once either way. Switching MAC programming on consumes the character
    // (a NUL is stored); switching it off leaves the Esc character.
    struct Row {
        const char *name;
        bool ctrlcBefore;
        QString stored;
    };
    for (const Row &r : {Row{"switching_on", false, QString(QChar(0))},
                         Row{"switching_off", true, QStringLiteral("\x1b")}}) {
        Rig rig;
        rig.load();
        rig.openPort();
        rig.session().mode.ctrlb = true;
        rig.session().mac.ctrlc = r.ctrlcBefore;
        press(*rig.form, kEsc);
        EXPECT_EQ(rig.port.written(), QStringLiteral("\x1b")) << r.name;
        EXPECT_EQ(rig.session().keyLine.keybuf[0], r.stored) << r.name;
        EXPECT_EQ(rig.session().keyLine.ib, 1) << r.name;
    }
}

TEST(WindowKeys, CtrlVSendsTheClipboardAndEmptiesIt)
{
    Rig rig;
    rig.load();
    rig.openPort();
    rig.clipboard.setText(QStringLiteral("show clock"));
    EXPECT_TRUE(press(*rig.form, ctrl('V')));
    EXPECT_EQ(rig.port.written(), QStringLiteral("show clock\r"));
    EXPECT_EQ(rig.clipboard.text(), QString());
    EXPECT_EQ(rig.session().keyLine.ib, 0) << "consumed: no character enters the line";
}

// ---- Limits ---------------------------------------------------------------------------

TEST(WindowKeyLimits, AFullLineDropsCharactersButKeepsItsEnter)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.keyLine.hold = 0;
    typeText(form, QString(10240, u'a'));
    ASSERT_EQ(f.keyLine.ib, 10240);
    typeText(form, "b");
    EXPECT_EQ(f.keyLine.ib, 10240) << "the line is full";
    typeText(form, "\r");
    EXPECT_EQ(f.keyLine.ib, 10241);
    EXPECT_EQ(f.keyLine.sib.size(), 10241);
    EXPECT_TRUE(f.keyLine.sib.endsWith(u'\r'));
    EXPECT_FALSE(f.keyLine.sib.contains(u'b'));
    EXPECT_EQ(rig.port.written(), f.keyLine.sib);
    // Still full until device output resets the line: typing and Backspace stay inside.
    typeText(form, "c\b\b");
    EXPECT_EQ(f.keyLine.ib, 10239);
    for (const QString &slot : f.keyLine.keybuf)
        EXPECT_TRUE(slot.isEmpty());
}

TEST(WindowKeyLimits, TabCannotMoveTheLineOutsideTheTable)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.Label2.setCaption(QStringLiteral("ok\r\nSwitch#"));
    f.keyLine.ib = 10000;
    press(form, kTab);
    EXPECT_EQ(f.keyLine.ib, 10240);
    typeText(form, "z");
    EXPECT_EQ(f.keyLine.ib, 10240) << "full";
    typeText(form, "\r");
    EXPECT_EQ(f.keyLine.ib, 10241);
}

TEST(WindowKeyLimits, AFullHistoryDropsItsOldestLine)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    for (int i = 1; i <= 1000; ++i)
        f.keyLine.histline[size_t(i)] = QStringLiteral("line %1\r").arg(i);
    f.keyLine.histcount = 1000;
    typeText(form, "newest\r");
    EXPECT_EQ(f.keyLine.histcount, 1000);
    EXPECT_EQ(f.keyLine.histline[1], QStringLiteral("line 2\r"));
    EXPECT_EQ(f.keyLine.histline[999], QStringLiteral("line 1000\r"));
    EXPECT_EQ(f.keyLine.histline[1000], QStringLiteral("newest\r"));
    EXPECT_EQ(f.keyLine.histline[0], QString()) << "slot 0 is never filled";
    EXPECT_EQ(f.keyLine.histpos, 1001);

    // Up from there recalls the newest; Down past the table stays one past it (an empty
    // line) and Enter then sends nothing.
    press(form, kUp);
    EXPECT_EQ(f.keyLine.histpos, 1000);
    press(form, kDown);
    press(form, kDown);
    press(form, kDown);
    EXPECT_EQ(f.keyLine.histpos, 1001);
    rig.openPort();
    press(form, kEnter);
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_EQ(f.keyLine.histpos, 1000);
}

} // namespace
