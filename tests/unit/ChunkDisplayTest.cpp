// The chunk display of the machine-control jobs keeps received chunks in the order they
// came, so that a device prompt split over two reads is still found.

#include "fakes/Rig.h"
#include "terminal/ReceivePath.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

TEST(ChunkDisplay, AppendsDrawsAndKeepsThePosition)
{
    Rig rig;
    rig.load();
    Session &f = rig.session();
    rig.view1.setText(QStringLiteral("abcdef"));
    rig.label2.setCaption(QStringLiteral("P"));
    f.receive.goodgirl = 2.7;
    chunkDisplay(f, QStringLiteral("XY"));
    EXPECT_EQ(rig.view1.text(), QStringLiteral("abcdefXY"));
    EXPECT_EQ(rig.label2.caption(), QStringLiteral("PXY"));
    EXPECT_EQ(rig.surface.drawnText(), QStringLiteral("XY"));
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 2.7);
}

TEST(ChunkDisplay, ChunksStayInOrderAndGoodgirlStays)
{
    Rig rig;
    rig.load();
    Session &f = rig.session();
    f.receive.goodgirl = 0;
    for (const char *chunk : {"first ", "second ", "third"})
        chunkDisplay(f, QString::fromLatin1(chunk));
    EXPECT_EQ(rig.view1.text(), QStringLiteral("first second third"));
    EXPECT_EQ(rig.label2.caption(), QStringLiteral("first second third"));
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 0);
}

TEST(ChunkDisplay, PromptSplitOverTwoReadsStillStartsTheBiosScript)
{
    Rig rig;
    rig.load();
    rig.openPort();
    rig.writeFile("/BIOS.txt", "load bios\r\nupgrade bios\r\n");
    Session &f = rig.session();
    f.mode.ctrlb = true;
    f.upgrade.rongchuobs = true; // Ctrl+B already sent: waiting for the boot loader
    rig.port.receive(QStringLiteral("Boot loader menu.\r\n[Bo"));
    EXPECT_TRUE(rig.port.writes().empty());
    rig.port.receive(QStringLiteral("ot]: "));
    EXPECT_TRUE(f.upgrade.holdbios);
    EXPECT_EQ(rig.port.written(), QStringLiteral("load bios\nupgrade bios"));
}

} // namespace
