// The terminal view's own key handlers: the line sent on Enter without page echo, history
// lines inserted at rxpos, Tab on the view's text with the transmit buffer cleared after
// each character, Ctrl+F back to the picture screen, "cls" on the view only.

#include "fakes/Keys.h"
#include "fakes/Rig.h"
#include "textlog/PagePrinter.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Start-up, then Ctrl+F on the picture screen: the view is shown and has the focus.
void toTerminalView(Rig &rig)
{
    rig.load();
    // Ctrl+F on the picture screen shows view1 and turns KeyPreview off, so later keys reach the
    // view's own handlers instead of the window-level ones.
    press(*rig.form, ctrl('F'));
    ASSERT_TRUE(rig.view1.isVisible());
    ASSERT_FALSE(rig.session().mode.KeyPreview);
}

TEST(ViewKeys, TypedLineGoesOutOnEnterWithoutPageEcho)
{
    Rig rig;
    toTerminalView(rig);
    rig.openPort();
    const int passes = rig.events.passes();
    typeText(*rig.form, "show\r");
    EXPECT_EQ(rig.port.written(), QStringLiteral("show\r"));
    const auto &w = rig.port.writes();
    // Each character is written on its own, 20 ms after the one before, within half a millisecond.
    for (size_t i = 1; i < w.size(); ++i) {
        EXPECT_GE(w[i].at - w[i - 1].at, ms(20));
        EXPECT_LT(w[i].at - w[i - 1].at, ms(20.5));
    }
    EXPECT_EQ(rig.events.passes(), passes + 1) << "one pass before the send";
    EXPECT_EQ(rig.session().keyLine.sib, QStringLiteral("show\r"));
    EXPECT_EQ(rig.session().ui.Label2.caption(), QString()) << "nothing echoed on the page";
    EXPECT_TRUE(rig.surface.drawn().empty());
    // The line is kept in sib, but nothing is drawn or shown in Label2, and a line of five
    // characters is not stored in the history.
    EXPECT_EQ(rig.session().keyLine.histcount, 0);
}

TEST(ViewKeys, UpInsertsRecalledLinesAtRxposAndEnterSendsTheLastOne)
{
    Rig rig;
    toTerminalView(rig);
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    for (int i = 1; i <= 3; ++i)
        f.keyLine.histline[size_t(i)] = QStringLiteral("cmd%1\r").arg(i);
    f.keyLine.histcount = 3;
    // histpos 4 is one past the three stored lines, and rxpos 7 is the length of "Switch#", so
    // recalled lines are inserted right after the prompt.
    f.keyLine.histpos = 4;
    f.ui.RichTextBox1.setText(QStringLiteral("Switch#"));
    f.receive.rxpos = 7;
    EXPECT_TRUE(press(form, kUp));
    EXPECT_EQ(f.ui.RichTextBox1.text(), QStringLiteral("Switch#cmd3\r"));
    press(form, kUp);
    // Each Up inserts the older line at rxpos, ahead of the one already inserted; Enter sends only
    // the line recalled last, cmd2, and then sets histpos to 3.
    EXPECT_EQ(f.ui.RichTextBox1.text(), QStringLiteral("Switch#cmd2\rcmd3\r"));
    press(form, kEnter);
    EXPECT_EQ(rig.port.written(), QStringLiteral("cmd2\r"));
    EXPECT_FALSE(f.keyLine.histrecall);
    EXPECT_EQ(f.keyLine.histpos, 3);
}

TEST(ViewKeys, TabSendsTheCompletionFromTheViewText)
{
    struct Row {
        const char *name;
        bool open;
        QString written;
        int clears;
    };
    for (const Row &r :
         {Row{"open", true, QStringLiteral("sh\t\t\r"), 5}, Row{"closed", false, QString(), 0}}) {
        Rig rig;
        toTerminalView(rig);
        if (r.open)
            rig.openPort();
        Form1 &form = *rig.form;
        Session &f = form.session();
        // The completion is taken from the view's text, not from Label2: ntf runs from its last
        // line break to the end.
        f.ui.RichTextBox1.setText(QStringLiteral("ok\r\nSwitch#sh"));
        f.ui.Label2.setCaption(QStringLiteral("page without a prompt"));
        f.keyLine.ib = 2;
        const int passes = rig.events.passes();
        EXPECT_TRUE(press(form, kTab)) << r.name;
        EXPECT_EQ(rig.port.written(), r.written) << r.name;
        EXPECT_EQ(rig.port.clears(), r.clears) << r.name << ": cleared after each character";
        EXPECT_EQ(rig.events.passes(), passes + 1) << r.name;
        EXPECT_FALSE(f.receive.outs) << r.name;
        EXPECT_TRUE(f.keyLine.tabecho) << r.name;
        // With ib 2 and ntf 11 characters long, the line ends at 2*2 + 11 − 1 = 14; a closed port
        // writes and clears nothing, yet the state moves the same way.
        EXPECT_EQ(f.keyLine.ib, 2 * 2 + 11 - 1) << r.name;
        EXPECT_EQ(f.keyLine.ntf, QStringLiteral("\r\nSwitch#sh")) << r.name;
    }
}

TEST(ViewKeys, CtrlFDrawsTopJpgOverTheWindowAndHidesTheView)
{
    struct Row {
        const char *name;
        bool picture;
    };
    for (const Row &r : {Row{"with_picture", true}, Row{"without_picture", false}}) {
        Rig rig;
        toTerminalView(rig);
        rig.openPort();
        // Writing the file makes top.jpg exist, so the picture case can draw it.
        if (r.picture)
            rig.writeFile("/top.jpg", QByteArray("\xFF\xD8\xFF\xE0 jpeg", 9));
        Form1 &form = *rig.form;
        Session &f = form.session();
        f.keyLine.keyoff = true;
        press(form, ctrl('F'));
        EXPECT_FALSE(rig.view1.isVisible()) << r.name;
        EXPECT_FALSE(f.keyLine.keyoff) << r.name;
        // Hiding the view clears keyoff, but KeyPreview stays off, so no handler takes keys.
        EXPECT_FALSE(f.mode.KeyPreview) << r.name << ": key preview stays off";
        EXPECT_FALSE(rig.surface.autoRedraw()) << r.name;
        if (r.picture) {
            ASSERT_EQ(rig.surface.pictures().size(), 1u) << r.name;
            EXPECT_EQ(rig.surface.pictures()[0].file, rig.path("/top.jpg"));
            const Rect t = rig.surface.pictures()[0].target;
            EXPECT_EQ(t.left, 0);
            EXPECT_EQ(t.top, 0);
            EXPECT_EQ(t.width, rig.window.width());
            EXPECT_EQ(t.height, rig.window.height());
            // It is the window's picture too: a later wipe of the drawing leaves it.
            EXPECT_EQ(rig.window.pictureFile(), rig.path("/top.jpg")) << r.name;
        } else {
            EXPECT_TRUE(rig.surface.pictures().empty()) << r.name;
            EXPECT_TRUE(rig.window.pictureFile().isEmpty()) << r.name;
        }
        // Until a click on the window nobody takes the keys.
        const long long ib = f.keyLine.ib;
        // Typed keys neither write to the port nor move ib.
        typeText(form, "show\r");
        EXPECT_TRUE(rig.port.writes().empty()) << r.name;
        EXPECT_EQ(f.keyLine.ib, ib) << r.name;
    }
}

TEST(ViewKeys, ClsClearsTheViewOnly)
{
    Rig rig;
    toTerminalView(rig);
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.Label2.setCaption(QStringLiteral("page"));
    printboy(f, QStringLiteral("drawn"));
    f.ui.RichTextBox1.setText(QStringLiteral("device output"));
    f.upgrade.holdbios = f.upgrade.holdos = f.upgrade.biosos = true;
    // cls empties only the view: Label2, the drawn text and the count of surface clears must stay
    // as they were, while the three upgrade hold flags are cleared.
    const int cls = rig.surface.clsCount();
    typeText(form, "cls\r");
    EXPECT_EQ(f.ui.RichTextBox1.text(), QString());
    EXPECT_EQ(f.ui.Label2.caption(), QStringLiteral("page"));
    EXPECT_EQ(rig.surface.clsCount(), cls);
    EXPECT_EQ(rig.surface.drawnText(), QStringLiteral("drawn"));
    EXPECT_FALSE(f.upgrade.holdbios || f.upgrade.holdos || f.upgrade.biosos);
    // Again on the next key.
    f.ui.RichTextBox1.setText(QStringLiteral("more"));
    // Until the next Enter, any key clears the view once more.
    typeText(form, "x");
    EXPECT_EQ(f.ui.RichTextBox1.text(), QString());
}

TEST(ViewKeys, KeysChangeStateLikeTheWindowLevelWithoutEcho)
{
    Rig rig;
    toTerminalView(rig);
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.RichTextBox1.setText(QStringLiteral("abcd"));
    f.receive.goodgirl = 2;
    // S doubles hold and each K halves it: 1 → 2 → 1 → 0.5; H toggles tnt and moves selStart to 2,
    // the value of goodgirl, but no marks go into the view.
    typeText(form, "HSKK");
    EXPECT_TRUE(f.receive.tnt);
    EXPECT_EQ(f.ui.RichTextBox1.text(), QStringLiteral("abcd")) << "no euro signs in the view";
    EXPECT_EQ(f.ui.RichTextBox1.selStart(), 2);
    EXPECT_DOUBLE_EQ(f.keyLine.hold, 0.5);

    // Control keys go out at once and are stored too.
    press(form, ctrl('E'));
    EXPECT_EQ(rig.port.written(), QStringLiteral("\x05"));
    // The four letters and Ctrl+E each take one slot, so ib is 5; two Backspaces bring it back to
    // 3.
    EXPECT_EQ(f.keyLine.ib, 5);
    press(form, kBackspace);
    press(form, kBackspace);
    EXPECT_EQ(f.keyLine.ib, 3);
    // Ctrl+V is not consumed: its character enters the line after the clipboard is sent.
    rig.clipboard.setText(QStringLiteral("x"));
    // press returns false because Ctrl+V is not consumed; the clipboard is still sent and then
    // emptied.
    EXPECT_FALSE(press(form, ctrl('V')));
    EXPECT_EQ(rig.clipboard.text(), QString());
}

} // namespace
