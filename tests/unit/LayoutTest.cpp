// The window layout on a resize: the working area in proportion, the right-hand column at
// the right edge, the display positions reset, and the background picture painted at once
// and again by Timer6 1.2 s later.

#include "fakes/Rig.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Leading bytes that make a written top1.jpg count as a picture here; the broken-file case below
// writes text without them and expects nothing painted.
const QByteArray kJpegHead("\xFF\xD8\xFF\xE0", 4);

// Text1, the four Option1 controls and Option2, in the same order as the expected tops in the
// layout test.
std::vector<Control *> column(Rig &rig)
{
    return {&rig.text1,           rig.option1[0].get(), rig.option1[1].get(),
            rig.option1[2].get(), rig.option1[3].get(), &rig.option2};
}

// One window size and what a resize must give it; the rows fit area left w/10, width 0.8w, height
// 0.8h, top h/10 − 250, and column left w − 979.2, so 15000 by 9000 gives 1500, 650, 12000, 7200
// and 14020.8.
struct SizeCase {
    const char *name;
    double w;
    double h;
    Rect area;         // Label1, RichTextBox1 and RichTextBox3
    double columnLeft; // every control of the right-hand column
};

class ResizeLayout : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ResizeLayout, PlacesTheWorkingAreaAndTheColumn)
{
    const SizeCase &c = GetParam();
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    rig.option1[3]->setVisible(false); // placed even when hidden
    rig.window.setSize(c.w, c.h);

    form.Form_Resize();

    for (const Control *a :
         {static_cast<Control *>(&rig.label1), static_cast<Control *>(&rig.view1),
          static_cast<Control *>(&rig.view3)}) {
        const Rect r = a->geometry();
        EXPECT_NEAR(r.left, c.area.left, 0.01) << c.name;
        EXPECT_NEAR(r.top, c.area.top, 0.01) << c.name;
        EXPECT_NEAR(r.width, c.area.width, 0.01) << c.name;
        EXPECT_NEAR(r.height, c.area.height, 0.01) << c.name;
    }
    // Design tops in column order; tops and the width of 612 stay as designed, and only the left
    // follows the window.
    const std::vector<double> tops{2760, 3600, 4440, 5280, 2040, 6120};
    const std::vector<Control *> col = column(rig);
    for (size_t i = 0; i < col.size(); ++i) {
        EXPECT_NEAR(col[i]->geometry().left, c.columnLeft, 0.01) << c.name << " #" << i;
        EXPECT_DOUBLE_EQ(col[i]->geometry().top, tops[i]) << "tops keep their design values";
        EXPECT_DOUBLE_EQ(col[i]->geometry().width, 612);
    }
}

// Each instance takes its row's name, so a failure names the size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeLayout,
    ::testing::Values(SizeCase{"design", 15000, 9000, {1500, 650, 12000, 7200}, 14020.8},
                      SizeCase{"shrunk", 7500, 4500, {750, 200, 6000, 3600}, 6520.8},
                      // Below 2500 twips high the area's top goes negative, applied as is.
                      SizeCase{"tiny", 900, 2000, {90, -50, 720, 1600}, -79.2}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Resize, ResetsTheDisplayPositionsAndHidesThePageText)
{
    Rig rig;
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    rig.window.setSize(15000, 9000);
    rig.view1.setText(QStringLiteral("0123456789"));
    f.receive.goodgirl = 6.5; // whole number: half to even
    f.page.zuobiaox = f.page.zuobiaoy = 9999;
    f.script.bstring = QStringLiteral("a\r\nb\r\nc");
    f.script.scn = 0;
    rig.label2.setVisible(true);

    form.Form_Resize();

    // Both positions go back to the working area's corner at design size, whatever they held
    // before.
    EXPECT_DOUBLE_EQ(f.page.zuobiaox, 1500);
    EXPECT_DOUBLE_EQ(f.page.zuobiaoy, 650);
    // 6.5 becomes 6, not 7, so this tells half-to-even from half-up; the ten-character text keeps
    // position 6 inside it.
    EXPECT_EQ(rig.view1.selStart(), 6);
    EXPECT_EQ(f.script.scn, 3) << "bstring is split again";
    // The expected pieces fit a cut at each CR counted from 1, "a", "\nb", "\nc", with each LF
    // left at the front of the next piece.
    EXPECT_EQ(f.script.bsline[2], QStringLiteral("\nb"));
    EXPECT_FALSE(rig.label2.isVisible());
}

TEST(Resize, PicturePaintedAtOnceAndOnceMore1200msLater)
{
    Rig rig;
    rig.writeFile("\\top1.jpg", kJpegHead + QByteArray(64, 'x'));
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    // The picture fills the screen, not the window, so only the screen size is set.
    rig.window.setScreenSize(28800, 16200);
    // Counted from here so that pictures painted during load do not count.
    const size_t before = rig.surface.pictures().size();

    form.Form_Resize();
    ASSERT_EQ(rig.surface.pictures().size(), before + 1);
    EXPECT_EQ(rig.surface.pictures().back().file, rig.path("/top1.jpg"));
    EXPECT_EQ(rig.surface.pictures().back().target, (Rect{0, 0, 28800, 16200}));
    EXPECT_DOUBLE_EQ(f.mode.image1.width, 28800);
    EXPECT_DOUBLE_EQ(f.mode.image1.height, 16200);
    EXPECT_TRUE(f.ui.Timer6.isEnabled());

    // 1199 ms leaves the repaint pending and the next millisecond fires it, so the delay is
    // exactly 1200 ms.
    rig.clock.runFor(ms(1199));
    EXPECT_EQ(rig.surface.pictures().size(), before + 1);
    rig.clock.runFor(ms(1));
    EXPECT_EQ(rig.surface.pictures().size(), before + 2);
    EXPECT_FALSE(f.ui.Timer6.isEnabled());
    rig.clock.runFor(ms(5000));
    EXPECT_EQ(rig.surface.pictures().size(), before + 2) << "one-shot";
}

TEST(Resize, BurstOfResizesLeavesOnePendingRepaint)
{
    Rig rig;
    rig.writeFile("\\top1.jpg", kJpegHead);
    rig.load();
    Form1 &form = *rig.form;
    Session &f = form.session();
    form.Form_Resize();
    rig.clock.runFor(ms(300));
    form.Form_Resize();
    rig.clock.runFor(ms(300));
    form.Form_Resize();
    // Each resize restarts the delay, so the burst ends in one tick 1200 ms after the last resize,
    // not three.
    const int ticksBefore = rig.timer6.ticks();
    rig.clock.runFor(ms(5000));
    EXPECT_EQ(rig.timer6.ticks() - ticksBefore, 1);
    EXPECT_FALSE(f.ui.Timer6.isEnabled());
}

TEST(Resize, MissingOrBrokenPictureStillLaysOutAndRunsTheTimer)
{
    // nullptr writes no file at all; the text lacks the picture's leading bytes.
    for (const char *content : {static_cast<const char *>(nullptr), "not a picture"}) {
        Rig rig;
        if (content)
            rig.writeFile("\\top1.jpg", content);
        rig.load();
        Form1 &form = *rig.form;
        Session &f = form.session();
        rig.window.setSize(15000, 9000);
        form.Form_Resize();
        rig.clock.runFor(ms(2000));
        EXPECT_TRUE(rig.surface.pictures().empty());
        // The timer still ticks once and stops, though nothing was painted.
        EXPECT_EQ(rig.timer6.ticks(), 1);
        EXPECT_FALSE(f.ui.Timer6.isEnabled());
        EXPECT_EQ(rig.view1.geometry(), (Rect{1500, 650, 12000, 7200}));
    }
}

} // namespace
