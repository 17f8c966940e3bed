// The MAC list split: the records of the query cut at TAB and "|" into mactab, fields
// 1..99 only, the listing "\betweenpq.txt", the result view and the caption.

#include "automation/MacListSplit.h"
#include "automation/MacListQuery.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Builds one listing cell: "sug(row,field)***" and the text, followed by a fixed run of spaces.
QString item(int r, int f, const QString &text)
{
    return QStringLiteral("sug(%1,%2)***%3           ").arg(r).arg(f).arg(text);
}

struct SplitCase {
    const char *name;
    // A record starts and ends with a TAB, as the query writes them.
    QString record;                             // record 0; record 1 is the empty closing record
    std::vector<std::pair<int, QString>> cells; // field -> text expected in row 0
    QString line;                               // listing line of record 0
};

class MacListSplitCases : public ::testing::TestWithParam<SplitCase>
{
};

// Field 100 of row 0 and field 1 of row 1 are set beforehand to show that field 100 is never
// stored and that the closing record stores nothing. The listing is the record's line, CR LF, then
// an empty line.
TEST_P(MacListSplitCases, CutsFieldsAndListsThem)
{
    const SplitCase &c = GetParam();
    Rig rig;
    rig.load();
    Session &f = rig.session();
    f.mac.qrec[0] = c.record;
    f.mac.qrec[1] = QStringLiteral("\t\t");
    f.mac.lmc = 1;
    f.mac.mactab.set(0, 100, QStringLiteral("older list"));
    f.mac.mactab.set(1, 1, QStringLiteral("older row"));

    devision1(f);

    for (const auto &[field, text] : c.cells)
        EXPECT_EQ(f.mac.mactab.at(0, field), text) << "field " << field;
    EXPECT_EQ(f.mac.mactab.at(0, 100), QStringLiteral("older list")) << "field 100 is not stored";
    EXPECT_EQ(f.mac.mactab.at(1, 1), QStringLiteral("older row"))
        << "the empty record writes nothing";
    const QString listing = c.line + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(rig.readFile("/betweenpq.txt"), listing.toUtf8());
    EXPECT_EQ(rig.view3.text(), listing);
    // The caption ends with the record count, here 1.
    EXPECT_EQ(rig.window.caption(), QStringLiteral("Orvella 串口通信    1   "));
}

// A leading TAB, then n fields each followed by a TAB; with 120 fields only fields 1 to 99 are
// stored and listed.
QString manyFields(int n)
{
    QString s = QStringLiteral("\t");
    for (int i = 1; i <= n; ++i)
        s += QStringLiteral("f%1\t").arg(i);
    return s;
}

QString manyItems(int n)
{
    QString s;
    for (int i = 1; i <= n; ++i)
        s += item(0, i, QStringLiteral("f%1").arg(i));
    return s;
}

std::vector<std::pair<int, QString>> manyCells(int n)
{
    std::vector<std::pair<int, QString>> cells;
    for (int i = 1; i <= n; ++i)
        cells.emplace_back(i, QStringLiteral("f%1").arg(i));
    return cells;
}

// In "doubleTab", field 2 is stored empty but gets no cell in the listing; "|" splits like a TAB.
// With 22 TABs after "a", plain counting would put "b" in field 23; the test expects field 22.
INSTANTIATE_TEST_SUITE_P(
    Records, MacListSplitCases,
    ::testing::Values(
        SplitCase{"threeTabColumns",
                  QStringLiteral("\tsn01\t00:1a:2b:3c:4d:5e\tport 1\t"),
                  {{1, QStringLiteral("sn01")},
                   {2, QStringLiteral("00:1a:2b:3c:4d:5e")},
                   {3, QStringLiteral("port 1")}},
                  item(0, 1, QStringLiteral("sn01")) +
                      item(0, 2, QStringLiteral("00:1a:2b:3c:4d:5e")) +
                      item(0, 3, QStringLiteral("port 1"))},
        SplitCase{"doubleTab",
                  QStringLiteral("\ta\t\tb\t"),
                  {{1, QStringLiteral("a")}, {2, QString()}, {3, QStringLiteral("b")}},
                  item(0, 1, QStringLiteral("a")) + item(0, 3, QStringLiteral("b"))},
        SplitCase{"bar",
                  QStringLiteral("\tsn|00-11\t"),
                  {{1, QStringLiteral("sn")}, {2, QStringLiteral("00-11")}},
                  item(0, 1, QStringLiteral("sn")) + item(0, 2, QStringLiteral("00-11"))},
        SplitCase{"hundredTwentyFields", manyFields(120), manyCells(99), manyItems(99)},
        // After a run of 21 separators one of them no longer counts as a field.
        SplitCase{"twentySeparators",
                  QStringLiteral("\ta") + QString(20, u'\t') + "b\t",
                  {{1, QStringLiteral("a")}, {20, QString()}, {21, QStringLiteral("b")}},
                  item(0, 1, QStringLiteral("a")) + item(0, 21, QStringLiteral("b"))},
        SplitCase{"twentyTwoSeparators",
                  QStringLiteral("\ta") + QString(22, u'\t') + "b\t",
                  {{1, QStringLiteral("a")}, {21, QString()}, {22, QStringLiteral("b")}},
                  item(0, 1, QStringLiteral("a")) + item(0, 22, QStringLiteral("b"))}),
    [](const auto &row) { return std::string(row.param.name); });

// With lmc 0 the listing is only "\r\r\n" and view3 is emptied, while the caption and mactab keep
// their earlier values.
TEST(MacListSplit, NothingFoundLeavesTableAndCaption)
{
    Rig rig;
    rig.load();
    Session &f = rig.session();
    f.mac.mactab.set(0, 2, QStringLiteral("kept"));
    rig.view3.setText(QStringLiteral("old"));
    const QString caption = rig.window.caption();
    f.mac.lmc = 0;

    devision1(f);

    EXPECT_EQ(rig.readFile("/betweenpq.txt"), QByteArray("\r\r\n"));
    EXPECT_EQ(rig.view3.text(), QString());
    EXPECT_EQ(rig.window.caption(), caption);
    EXPECT_EQ(f.mac.mactab.at(0, 2), QStringLiteral("kept"));
}

// The "header" line holds no "00", so the query keeps two rows; they come out lowercased, one
// listing line each, and the caption shows 2.
TEST(MacListSplit, QueryThenSplitGivesSerialAndAddressPerRow)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt",
                  "SN01\t00-1A-2B-3C-4D-5E\tx\r\nheader\r\nSN02\t00-1A-2B-3C-4D-5F\ty\r\n");
    rig.load();
    Session &f = rig.session();
    query1(f, QStringLiteral("00"));
    devision1(f);

    EXPECT_EQ(f.mac.mactab.at(0, 1), QStringLiteral("sn01"));
    EXPECT_EQ(f.mac.mactab.at(0, 2), QStringLiteral("00-1a-2b-3c-4d-5e"));
    EXPECT_EQ(f.mac.mactab.at(1, 1), QStringLiteral("sn02"));
    EXPECT_EQ(f.mac.mactab.at(1, 2), QStringLiteral("00-1a-2b-3c-4d-5f"));
    EXPECT_EQ(rig.readFile("/betweenpq.txt"),
              "sug(0,1)***sn01           sug(0,2)***00-1a-2b-3c-4d-5e           "
              "sug(0,3)***x           \r\n"
              "sug(1,1)***sn02           sug(1,2)***00-1a-2b-3c-4d-5f           "
              "sug(1,3)***y           \r\n\r\n");
    EXPECT_EQ(rig.window.caption(), QStringLiteral("Orvella 串口通信    2   "));
}

} // namespace
