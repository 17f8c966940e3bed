// Copy-and-send (the clipboard sent line by line with a pause after each line), copy on
// select and the right-button paste into the line being typed.

#include "fakes/Keys.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// One row per clipboard text: writes lists every text the port receives, in order, so a trailing
// CR only appears in rows where nothing was typed first.
struct SendCase {
    const char *name;
    QString typed;     // characters typed before Ctrl+V
    QString clipboard; // the clipboard text
    QStringList writes;
};

class CopyAndSend : public ::testing::TestWithParam<SendCase>
{
};

TEST_P(CopyAndSend, LinesGoOutWithOnePauseEach)
{
    const SendCase &c = GetParam();
    // Each row runs at two hold factors, so the pause must scale with hold; a fixed delay would
    // pass one run and fail the other.
    for (double hold : {1.0, 2.0}) {
        Rig rig;
        rig.load();
        rig.openPort();
        Form1 &form = *rig.form;
        Session &f = form.session();
        f.keyLine.hold = hold;
        typeText(form, c.typed);
        // Cleared here so the later check shows that the paste sets outs back to true.
        f.receive.outs = false;
        rig.clipboard.setText(c.clipboard);
        press(form, ctrl('V'));

        QStringList got;
        for (const PortWrite &w : rig.port.writes())
            got << w.text;
        EXPECT_EQ(got, c.writes) << c.name;
        const auto &w = rig.port.writes();
        // Each gap between writes must fall in a half-millisecond window above 20 ms times hold;
        // for hold 2.0 that is at least 40 ms and under 40.5 ms.
        for (size_t i = 1; i < w.size(); ++i) {
            EXPECT_GE(w[i].at - w[i - 1].at, ms(20 * hold)) << c.name;
            EXPECT_LT(w[i].at - w[i - 1].at, ms(20 * hold + 0.5)) << c.name;
        }
        // One discard after each line's pause (the final CR is not a line).
        const int lines = int(c.writes.size()) - (c.typed.isEmpty() ? 1 : 0);
        EXPECT_EQ(rig.port.clears(), lines) << c.name;
        EXPECT_TRUE(f.receive.outs) << c.name;
        EXPECT_EQ(rig.clipboard.text(), QString()) << c.name;
        // After the send, every key slot from 0 through ib is empty, so the typed line does not
        // come back at the next Enter.
        for (long long i = 0; i <= f.keyLine.ib; ++i)
            EXPECT_TRUE(f.keyLine.keybuf[size_t(i)].isEmpty()) << c.name << " slot " << i;
    }
}

// The rows show the split rule: only CR starts a new write, the LF after it stays at the front of
// the next line, lone LFs never split, and an empty clipboard still sends one empty write.
INSTANTIATE_TEST_SUITE_P(
    Texts, CopyAndSend,
    ::testing::Values(SendCase{"no_line_end", "", "show", {"show", "\r"}},
                      SendCase{"two_lines", "", "A\r\nB", {"A", "\nB", "\r"}},
                      SendCase{"ending_in_crlf", "", "A\r\n", {"A", "\n", "\r"}},
                      SendCase{"line_feeds_only", "", "a\nb\nc", {"a\nb\nc", "\r"}},
                      SendCase{"empty_clipboard", "", "", {"", "\r"}},
                      SendCase{"typed_prefix", "T", "A\r\nB", {"TA", "\nB"}},
                      SendCase{"typed_prefix_empty_clipboard", "int", "", {"int"}}),
    [](const auto &row) { return std::string(row.param.name); });

// The port is never opened here, yet the clipboard is still emptied, so the paste does not come
// back on the next Ctrl+V.
TEST(CopyAndSendPort, ClosedPortSendsNothingAndKeepsRunning)
{
    Rig rig;
    rig.load();
    rig.clipboard.setText(QStringLiteral("A\r\nB"));
    press(*rig.form, ctrl('V'));
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_EQ(rig.clipboard.text(), QString());
}

TEST(CopyOnSelect, OnlyLeftButtonWithoutShiftIntoAnEmptyClipboard)
{
    struct Row {
        const char *name;
        int button;
        int shift;
        QString clipboardBefore;
        bool copies;
    };
    // A copy needs all three: the left button, no modifier mask, and an empty clipboard; any other
    // row leaves the old clipboard as it was.
    for (const Row &r :
         {Row{"left", mouse::Left, 0, {}, true}, Row{"right", mouse::Right, 0, {}, false},
          Row{"shift", mouse::Left, key::ShiftMask, {}, false},
          Row{"ctrl", mouse::Left, key::CtrlMask, {}, false},
          Row{"clipboard_full", mouse::Left, 0, QStringLiteral("old"), false}}) {
        Rig rig;
        rig.load();
        rig.view1.setSelectedText(QStringLiteral("show version"));
        rig.clipboard.setText(r.clipboardBefore);
        rig.form->RichTextBox1_MouseUp(r.button, r.shift);
        EXPECT_EQ(rig.session().keyLine.clip, r.copies) << r.name;
        EXPECT_EQ(rig.clipboard.text(),
                  r.copies ? QStringLiteral("show version") : r.clipboardBefore)
            << r.name;
    }
}

TEST(RightButtonPaste, PastesIntoTheLineTheViewAndThePage)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.RichTextBox1.setText(QStringLiteral("Switch#"));
    f.receive.goodgirl = 3.9;
    typeText(form, "ab");
    rig.view1.setSelectedText(QStringLiteral("sh ver"));
    form.RichTextBox1_MouseUp(mouse::Left, 0);
    form.RichTextBox1_MouseDown(mouse::Right, 0);
    // The pasted text lands in the middle of the view's existing text, while goodgirl stays where
    // it was.
    EXPECT_EQ(f.ui.RichTextBox1.text(), QStringLiteral("Swish vertch#"));
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 3.9) << "not moved";
    EXPECT_EQ(f.ui.Label2.caption(), QStringLiteral("sh ver"));
    EXPECT_TRUE(rig.surface.drawnText().endsWith(QStringLiteral("sh ver")));
    // ib is 8: two typed characters plus the six pasted ones, and the Enter below sends them as
    // one line.
    EXPECT_EQ(f.keyLine.ib, 8);
    EXPECT_EQ(rig.clipboard.text(), QString());

    typeText(form, "\r");
    EXPECT_EQ(rig.port.written(), QStringLiteral("absh ver\r"));
}

TEST(RightButtonPaste, WithoutASelectionEmptiesThePageAndInsertsNothing)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.ui.RichTextBox1.setText(QStringLiteral("abc"));
    f.ui.Label2.setCaption(QStringLiteral("page"));
    // Before any copy a right press only empties the clipboard.
    rig.clipboard.setText(QStringLiteral("elsewhere"));
    form.RichTextBox1_MouseDown(mouse::Right, 0);
    EXPECT_EQ(rig.clipboard.text(), QString());
    EXPECT_EQ(f.ui.Label2.caption(), QStringLiteral("page"));

    // A click with nothing selected still sets clip, with an empty clipboard, so the next right
    // press empties the page and inserts nothing.
    form.RichTextBox1_MouseUp(mouse::Left, 0); // a click, nothing selected
    EXPECT_TRUE(f.keyLine.clip);
    EXPECT_EQ(rig.clipboard.text(), QString());
    form.RichTextBox1_MouseDown(mouse::Right, 0);
    EXPECT_EQ(f.ui.RichTextBox1.text(), QStringLiteral("abc"));
    EXPECT_EQ(f.ui.Label2.caption(), QString());
    EXPECT_EQ(f.keyLine.ib, 0);
}

TEST(RightButtonPaste, StopsAtAFullLine)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.keyLine.clip = true;
    // Two slots are left before the limit: w and x are stored, ib stops at 10240, and y and z are
    // dropped.
    f.keyLine.ib = 10238;
    rig.clipboard.setText(QStringLiteral("wxyz"));
    form.RichTextBox1_MouseDown(mouse::Right, 0);
    EXPECT_EQ(f.keyLine.ib, 10240);
    EXPECT_EQ(f.keyLine.keybuf[10239], QStringLiteral("x"));
    EXPECT_EQ(f.keyLine.keybuf[10240], QString()) << "the last slot is kept for the Enter";
}

} // namespace
