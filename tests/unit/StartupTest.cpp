// Start-up of the main window: the MAC row counter, the capture log, the caption and the
// picture-screen state; the busy wait delay.

#include "fakes/Permissions.h"
#include "fakes/Rig.h"
#include "state/Delay.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

using namespace bt;
using namespace bt::fake;

namespace
{

struct FolderCase {
    const char *name;
    // The content of macna.txt, or nullptr for no file. expectedMacna is the counter that start-up
    // must read from it.
    const char *macna; // nullptr: no file
    double expectedMacna;
    // When true, 110.txt is made owner read-only and the test folder read and execute only, so
    // start-up cannot rewrite the log.
    bool readOnlyFolder;
};

class StartupFolders : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(StartupFolders, ReadsCounterRewritesLogAndShowsPictureScreen)
{
    const FolderCase &c = GetParam();
    Rig rig;
    if (c.macna)
        rig.writeFile("/macna.txt", c.macna);
    rig.writeFile("/110.txt", "old capture\r\nsecond line\r\n");
    // Captured before load, so the test can check afterwards that start-up left the counter file
    // unchanged.
    const QByteArray macnaBefore = rig.readFile("/macna.txt");
    if (c.readOnlyFolder) {
        QFile::setPermissions(rig.path("/110.txt"), QFile::ReadOwner);
        QFile::setPermissions(rig.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    }

    rig.load();
    Session &f = rig.session();

    EXPECT_DOUBLE_EQ(f.mac.macna, c.expectedMacna);
    // A counter file that exists but is not a number is noted, so MAC programming refuses it.
    const bool damaged = c.macna && f.mac.macna == 0 && QByteArray(c.macna).trimmed() != "0";
    EXPECT_EQ(!f.mac.macnaProblem.isEmpty(), damaged) << f.mac.macnaProblem.toStdString();
    EXPECT_EQ(rig.readFile("/macna.txt"), macnaBefore) << "start-up never changes the counter";
    // The read-only checks run only where permission bits actually restrict this process. If they
    // do not, the read-only case checks neither branch.
    if (c.readOnlyFolder && permissionBitsBindUs()) {
        EXPECT_EQ(rig.readFile("/110.txt"), QByteArray("old capture\r\nsecond line\r\n"));
        EXPECT_TRUE(f.page.captureLogWarned);
        EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("110.txt")));
    } else if (!c.readOnlyFolder) {
        // A writable folder gets 110.txt replaced by a single CR LF.
        EXPECT_EQ(rig.readFile("/110.txt"), QByteArray("\r\n"));
        EXPECT_FALSE(f.page.captureLogWarned);
    }
    EXPECT_EQ(rig.window.caption(), QStringLiteral("Orvella  @ 串口通信  "));

    // Picture screen: view hidden, key preview on, background picture kept, port box locked.
    EXPECT_FALSE(rig.view1.isVisible());
    EXPECT_FALSE(rig.view2.isVisible());
    EXPECT_FALSE(rig.view3.isVisible());
    EXPECT_TRUE(f.mode.KeyPreview);
    EXPECT_TRUE(rig.window.hasBackgroundPicture());
    EXPECT_TRUE(rig.window.shown());
    EXPECT_TRUE(rig.text1.isLocked());
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.view1.wordWrap());
    EXPECT_EQ(rig.view1.backgroundColor(), (Rgb{168, 221, 155}));
    EXPECT_EQ(rig.window.backgroundColor(), (Rgb{192, 208, 192}));
    EXPECT_EQ(rig.text1.backgroundColor(), (Rgb{192, 208, 192}));
    EXPECT_EQ(rig.label2.caption(), QString());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rig.option1[size_t(i)]->value());
    EXPECT_FALSE(rig.option2.value());

    // Start values of the session state.
    EXPECT_TRUE(f.receive.outs);
    EXPECT_TRUE(f.receive.bub);
    EXPECT_TRUE(f.page.dochang);
    EXPECT_EQ(f.page.ufo, QStringLiteral("\r"));
    EXPECT_DOUBLE_EQ(f.page.yien, 350);
    EXPECT_DOUBLE_EQ(f.keyLine.hold, 1);
    EXPECT_EQ(f.page.tn, 1);
    EXPECT_FALSE(f.mode.ctrlb);
    EXPECT_FALSE(f.keyLine.keyoff);
    EXPECT_FALSE(f.keyLine.tabecho);
    EXPECT_EQ(f.keyLine.ib, 0);
    EXPECT_EQ(f.keyLine.histcount, 0);
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 0);
    for (Timer *t : {&f.ui.Timer1, &f.ui.Timer2, &f.ui.Timer3, &f.ui.Timer5, &f.ui.Timer6})
        EXPECT_FALSE(t->isEnabled());

    // Gives the owner write permission on the folder again, so its later removal is not blocked.
    if (c.readOnlyFolder)
        QFile::setPermissions(rig.dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// blanks shows that spaces around the number are ignored. empty and garbage read 0 and are
// flagged; missing reads 0 and is not.
INSTANTIATE_TEST_SUITE_P(Folders, StartupFolders,
                         ::testing::Values(FolderCase{"seven", "7\r\n", 7, false},
                                           FolderCase{"blanks", " 12 \r\n", 12, false},
                                           FolderCase{"empty", "", 0, false},
                                           FolderCase{"garbage", "abc\r\n", 0, false},
                                           FolderCase{"missing", nullptr, 0, false},
                                           FolderCase{"readOnly", "3", 3, true}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Startup, WorkingAreaAndColumnArePlacedByTheLayoutRules)
{
    Rig rig;
    rig.window.setSize(15000, 9000);
    rig.load();
    // For a 15000 × 9000 window the view is 80% of each side (12000 × 7200), with its left edge at
    // a tenth of the width.
    EXPECT_EQ(rig.view1.geometry(), (Rect{1500, 650, 12000, 7200}));
    EXPECT_EQ(rig.view3.geometry(), rig.view1.geometry());
    // Every control in the column must share the same left edge.
    for (const Control *c :
         {static_cast<Control *>(rig.option1[0].get()), static_cast<Control *>(&rig.text1),
          static_cast<Control *>(rig.option1[1].get()),
          static_cast<Control *>(rig.option1[2].get()), static_cast<Control *>(&rig.option2),
          static_cast<Control *>(rig.option1[3].get())})
        EXPECT_NEAR(c->geometry().left, 14020.8, 0.01);
}

TEST(Delay, WaitsMoreThanTwentyMillisecondsPerUnitOnTheVirtualClock)
{
    Journal j;
    FakeClock clock(j);
    struct Row {
        double ns;
        double atLeastMs;
    };
    // Each row expects a wait strictly above ns × 20 ms and below that plus 1 ms. For example,
    // 0.25 waits just over 5 ms, and 0 must still wait a little more than nothing.
    for (Row r : {Row{1, 20}, Row{2, 40}, Row{0.5, 10}, Row{0.25, 5}, Row{0, 0}}) {
        const auto before = clock.now();
        delay(clock, r.ns);
        const double waited = double((clock.now() - before).count()) / 1e6;
        EXPECT_GT(waited, r.atLeastMs) << "delay(" << r.ns << ")";
        EXPECT_LT(waited, r.atLeastMs + 1) << "delay(" << r.ns << ")";
    }
    // A negative or absurd factor returns instead of hanging for ever.
    const auto before = clock.now();
    delay(clock, -3);
    EXPECT_LT(clock.now() - before, ms(1));
}

TEST(Delay, RealClockLastsAtLeastFortyMillisecondsForTwo)
{
    SteadyClock clock;
    const auto t0 = std::chrono::steady_clock::now();
    delay(clock, 2);
    const auto took = std::chrono::steady_clock::now() - t0;
    // Only a lower bound is checked on the real clock, since real waits may run long.
    EXPECT_GE(took, std::chrono::milliseconds(40));
}

} // namespace
