// The receive event in manual control: what the view, the page text, the insertion
// position, the caption and the port get for each kind of chunk.

#include "fakes/Rig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bt;
using namespace bt::fake;

namespace
{

// kCaption is the window caption expected whenever no time-stamp count is shown; the time-stamp
// rows append a space-padded count to it.
const QString kCaption = QStringLiteral("Orvella  @ 串口通信  ");
// kStamp is the text a colon turns into when time stamps are on; it begins with the colon itself,
// so the colon is kept and the stamp follows it.
const QString kStamp = QStringLiteral(":        \r\n2026/12/13 10:20:30\r\n@_@\r\n");

// Builds long chunks from one Latin-1 piece, such as 2001 copies of "y", so the rows can sit just
// either side of a length limit.
QString repeat(const char *piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

struct ReceiveCase {
    const char *name;
    // Runs after the port is open and the view holds "old", and before any chunk arrives, so it
    // can arm scripts or change positions first.
    std::function<void(Session &)> setup; // state before the chunks (view holds "old")
    QStringList chunks;                   // each fed and raised as one receive event
    QString view;                         // the terminal view afterwards
    QString page;                         // Label2's caption (the page text) afterwards
    // The insertion position after the chunks. The test starts it at 10, so a clear shows up as a
    // value that has dropped to a small number.
    double goodgirl;
    QString caption; // the window caption afterwards
    // Texts written to the port, in order; only the boot-menu catch rows expect any.
    QStringList writes;
};

class Receive : public ::testing::TestWithParam<ReceiveCase>
{
};

TEST_P(Receive, ShowsTheChunkByTheRules)
{
    const ReceiveCase &c = GetParam();
    Rig rig;
    // load comes before openPort, and the rig's session and widgets are used only after both.
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    // "old" in the view tells an append ("old" kept as a prefix) from a clear ("old" gone).
    rig.view1.setText(QStringLiteral("old"));
    f.receive.goodgirl = 10;
    if (c.setup)
        c.setup(f);
    for (const QString &chunk : c.chunks)
        rig.port.receive(chunk);

    EXPECT_EQ(rig.view1.text(), c.view);
    EXPECT_EQ(rig.label2.caption(), c.page);
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, c.goodgirl);
    EXPECT_EQ(rig.window.caption(), c.caption);
    QStringList writes;
    for (const PortWrite &w : rig.port.writes())
        writes << w.text;
    EXPECT_EQ(writes, c.writes);
    // Even chunks that are dropped or cut short are read off the port in full.
    EXPECT_EQ(rig.port.charsAvailable(), 0) << "every chunk is read";
}

// Read from the rows: each event adds 2 to goodgirl and each shown character adds 2 more, so
// "ab\r\n" from 10 gives 10 + 2 + 4 * 2 = 20. A chunk over 2000 characters, or a position over
// 120000, clears the view and the position first, and that event's 2 is then not added: 2001
// characters give 4002. A chunk over 600 characters that holds '%' is not shown at all, and only
// the event's 2 is added.
INSTANTIATE_TEST_SUITE_P(
    Chunks, Receive,
    ::testing::Values(ReceiveCase{"PlainLineAppends",
                                  nullptr,
                                  {"ab\r\n"},
                                  "oldab\r\n",
                                  "ab\r\n",
                                  10 + 2 + 4 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"Chunk2000Appends",
                                  nullptr,
                                  {repeat("x", 2000)},
                                  "old" + repeat("x", 2000),
                                  repeat("x", 2000),
                                  10 + 2 + 2000 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"Chunk2001ClearsFirst",
                                  nullptr,
                                  {repeat("y", 2001)},
                                  repeat("y", 2001),
                                  repeat("y", 2001),
                                  2001 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"PositionBeyond120000Clears",
                                  [](Session &f) { f.receive.goodgirl = 120001; },
                                  {"z"},
                                  "z",
                                  "z",
                                  2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"Chunk600WithPercentShown",
                                  nullptr,
                                  {repeat("p", 599) + "%"},
                                  "old" + repeat("p", 599) + "%",
                                  repeat("p", 599) + "%",
                                  10 + 2 + 600 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"Chunk601WithPercentDropped",
                                  nullptr,
                                  {repeat("p", 600) + "%"},
                                  "old",
                                  "",
                                  10 + 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"LongFloodClearsAndShowsNothing",
                                  nullptr,
                                  {repeat("9%", 1100)},
                                  "",
                                  "",
                                  0,
                                  kCaption,
                                  {}},
                      ReceiveCase{"BootMenuCatchOncePerArming",
                                  [](Session &f) { f.script.bs = true; },
                                  {"ab3cd", "3"},
                                  "oldab3",
                                  "ab3",
                                  10 + 2 + 3 * 2 + 2 + 2,
                                  kCaption,
                                  {"\x02", "T\r\n", "T\r\n"}},
                      ReceiveCase{"BootMenuCatchWithOsScript",
                                  [](Session &f) { f.script.os = true; },
                                  {"3x"},
                                  "old",
                                  "",
                                  10 + 2 + 2,
                                  kCaption,
                                  {"\x02", "T\r\n", "T\r\n"}},
                      ReceiveCase{"BootMenuDisarmedShowsThree",
                                  [](Session &f) {
                                      // With bub false, a "3" is shown like any other character
                                      // and nothing is written to the port.
                                      f.script.bs = true;
                                      f.receive.bub = false;
                                  },
                                  {"3"},
                                  "old3",
                                  "3",
                                  10 + 2 + 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"TimeStampOnColon",
                                  [](Session &f) { f.receive.tnt = true; },
                                  {"a:"},
                                  "olda" + kStamp,
                                  "a" + kStamp,
                                  10 + 2 + 2 * 2,
                                  kCaption + "         1",
                                  {}},
                      ReceiveCase{"TimeStampCountsOnAndMovesTheTwoPositionsOnly",
                                  [](Session &f) {
                                      // ddm starts at 4 and the caption then ends in 5, so the
                                      // count carries on from ddm rather than from 1.
                                      f.receive.tnt = true;
                                      f.receive.ddm = 4;
                                      // An empty view and a zero position make the stamp the start
                                      // of the text, so where "b" lands can be checked by its
                                      // index.
                                      f.receive.goodgirl = 0;
                                      f.ui.RichTextBox1.setText(QString());
                                  },
                                  {":b"},
                                  // The stamp adds 37 characters while the position moves by 2, so
                                  // the next character lands inside the stamp.
                                  kStamp.left(6) + "b" + kStamp.mid(6),
                                  kStamp + "b",
                                  2 + 2 * 2,
                                  kCaption + "         5",
                                  {}},
                      ReceiveCase{"NoTimeStampWithAllThreeScripts",
                                  [](Session &f) {
                                      // With all three script flags set and bub off, a colon
                                      // passes through as itself, and the caption gets no count.
                                      f.receive.tnt = true;
                                      f.script.bs = f.script.os = f.script.sd = true;
                                      f.receive.bub = false;
                                  },
                                  {"a:"},
                                  "olda:",
                                  "a:",
                                  10 + 2 + 2 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"TabAndEscBecomeNul",
                                  nullptr,
                                  {QStringLiteral("a\tb\x1b\r\n")},
                                  QStringLiteral("olda") + QChar(0) + "b" + QChar(0) + "\r\n",
                                  QStringLiteral("a") + QChar(0) + "b" + QChar(0) + "\r\n",
                                  10 + 2 + 6 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"DoubleByteCharactersPass",
                                  nullptr,
                                  {QStringLiteral("交换机#")},
                                  QStringLiteral("old交换机#"),
                                  QStringLiteral("交换机#"),
                                  10 + 2 + 4 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"EchoSkip",
                                  [](Session &f) {
                                      // The skip drops "abc" and the following '\r', and the page
                                      // text "typed" is replaced rather than added to. The event
                                      // costs 2 more than a plain one.
                                      f.receive.outs = false;
                                      f.keyLine.ntf = QStringLiteral("abc");
                                      f.ui.Label2.setCaption(QStringLiteral("typed"));
                                  },
                                  {"abc\r\nOK"},
                                  "old\nOK",
                                  "\nOK",
                                  10 + 2 + 2 + 3 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"EchoSkipWithoutTheEcho",
                                  [](Session &f) {
                                      // ntf is "zz", yet the first two characters "ab" are still
                                      // dropped, so the skip takes ntf's length without comparing
                                      // the characters.
                                      f.receive.outs = false;
                                      f.keyLine.ntf = QStringLiteral("zz");
                                  },
                                  {"abcd"},
                                  "oldcd",
                                  "cd",
                                  10 + 2 + 2 + 2 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"EchoSkipWithEmptyText",
                                  [](Session &f) { f.receive.outs = false; },
                                  {"abcd"},
                                  "oldbcd",
                                  "bcd",
                                  10 + 2 + 2 + 3 * 2,
                                  kCaption,
                                  {}},
                      ReceiveCase{"TabEchoStartsWithCarriageReturn",
                                  [](Session &f) { f.keyLine.tabecho = true; },
                                  {"xy"},
                                  "old\rxy",
                                  "xy",
                                  10 + 2 + 3 + 2,
                                  kCaption,
                                  {}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ReceiveEvent, EmptyBufferAndOtherEventsChangeNothing)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    f.receive.goodgirl = 10;
    rig.label2.setCaption(QStringLiteral("page"));

    // The receive event comes with nothing waiting; the characters fed after it have no receive
    // event of their own.
    rig.port.raise(SerialPort::ComEvReceive); // nothing waiting
    rig.port.feed(QStringLiteral("abc"));
    rig.port.raise(3); // a line-state event
    // Events 3 and 1 are not receive events, so none of them reads the three waiting characters or
    // draws anything.
    rig.port.raise(1); // send complete

    EXPECT_EQ(rig.view1.text(), QString());
    EXPECT_EQ(rig.label2.caption(), QStringLiteral("page"));
    EXPECT_DOUBLE_EQ(f.receive.goodgirl, 10);
    EXPECT_EQ(rig.port.charsAvailable(), 3) << "the other events read nothing";
    EXPECT_TRUE(rig.surface.drawn().empty());
}

TEST(ReceiveEvent, GathersForTwiceTheHoldBeforeReading)
{
    struct Row {
        double hold;
        double waitMs;
    };
    // The wait grows in step with hold: 0.5 gives 20 ms, 1 gives 40 ms and 2 gives 80 ms.
    for (Row r : {Row{1, 40}, Row{2, 80}, Row{0.5, 20}}) {
        Rig rig;
        rig.load();
        rig.openPort();
        rig.session().keyLine.hold = r.hold;
        // Characters that arrive during the wait are read with the first ones.
        const Duration before = rig.clock.slept();
        rig.port.receive(QStringLiteral("a"));
        EXPECT_GE(rig.clock.slept() - before, ms(r.waitMs)) << r.hold;
        // Allows 5 ms over the expected wait but nothing under it.
        EXPECT_LT(rig.clock.slept() - before, ms(r.waitMs + 5)) << r.hold;
    }
}

TEST(ReceiveEvent, ShownCharactersAreDrawnAndMarkTheCommandStart)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    // The drawing origin is put at label1's top-left corner, where the page starts.
    f.page.zuobiaox = rig.label1.geometry().left;
    f.page.zuobiaoy = rig.label1.geometry().top;
    f.keyLine.ib = 7;
    rig.port.receive(QStringLiteral("ok#"));
    EXPECT_EQ(rig.surface.drawnText(), QStringLiteral("ok#"));
    // rxpos is the position taken just before the last character went in.
    EXPECT_DOUBLE_EQ(f.receive.rxpos, 2 + 3 * 2);
    EXPECT_EQ(f.keyLine.ib, 0);
}

TEST(ReceiveEvent, EchoSkipWipesTheDrawingAndRestartsThePage)
{
    Rig rig;
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    const Rect l1 = rig.label1.geometry();
    // The origin is moved well away from label1 so that a draw back at its top-left corner proves
    // the page was restarted.
    f.page.zuobiaox = l1.left + 5000;
    f.page.zuobiaoy = l1.top + 2000;
    f.receive.outs = false;
    f.keyLine.ntf = QStringLiteral("sh");
    const int clsBefore = rig.surface.clsCount();
    // "sh" matches ntf and the '\r' after it goes too, so "X" is the only character drawn.
    rig.port.receive(QStringLiteral("sh\rX"));
    EXPECT_EQ(rig.surface.clsCount(), clsBefore + 1);
    ASSERT_EQ(rig.surface.drawn().size(), 1u);
    EXPECT_EQ(rig.surface.drawn()[0].text, QStringLiteral("X"));
    EXPECT_DOUBLE_EQ(rig.surface.drawn()[0].x, l1.left);
    EXPECT_DOUBLE_EQ(rig.surface.drawn()[0].y, l1.top);
    // outs is back to true after one skip, so the next chunk is shown whole.
    EXPECT_TRUE(f.receive.outs);
}

TEST(ReceiveEvent, ClosedPortIgnoresTheBootMenuWrites)
{
    Rig rig;
    rig.load();
    Session &f = rig.session();
    f.script.bs = true;
    // The port was never opened, so any write the boot-menu catch tries has nowhere to go.
    rig.port.receive(QStringLiteral("3"));
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_FALSE(f.receive.bub) << "the catch is spent even when nothing could be sent";
}

TEST(ReceiveEvent, ReadLongerThanTheTableStillFits)
{
    // The port hands over at most InputLen characters; should a read be longer, the
    // table makes room instead of writing past its end.
    Rig rig;
    rig.load();
    rig.openPort();
    const QString big = repeat("q", kInputLen + 5);
    rig.port.receive(big);
    EXPECT_EQ(rig.view1.text(), big);
    // Needs room for every character read plus one more slot: kInputLen + 5 characters need
    // kInputLen + 6.
    EXPECT_GE(rig.session().receive.rxchar.size(), size_t(kInputLen + 6));
}

} // namespace
