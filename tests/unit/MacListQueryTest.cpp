// The MAC list query: the lines of "\MACautro.txt" holding the key, repeats dropped with
// the last occurrence kept, "\betweenp.txt", qrec, lmc, the result view and the limits.

#include "automation/MacListQuery.h"
#include "fakes/Rig.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// Records the texts each rewrite wrote, in order, then writes them as usual.
class RecordingFiles : public DiskFiles
{
public:
    using DiskFiles::DiskFiles;
    // Records the name after the last '/' joined to the text with '=', then calls
    // DiskFiles::rewrite so the file still reaches disk and the listing can be read back as usual.
    bool rewrite(const QString &path, const QString &text, QString *error) override
    {
        rewrites << path.section(u'/', -1) + u'=' + text;
        return DiskFiles::rewrite(path, text, error);
    }
    // Holds the rewrites in call order; the test that uses it clears the list after load so only
    // the query's own writes are compared.
    QStringList rewrites;
};

// Builds n copies of c, used to place the key at measured distances from a line end.
QByteArray repeat(char c, int n)
{
    return QByteArray(n, c);
}

struct QueryCase {
    const char *name;
    QByteArray list;
    // The whole file is compared byte for byte, including the closing "\t\t" record and the final
    // CR LF.
    QByteArray expected; // "\betweenp.txt" afterwards
};

class MacListQueryCases : public ::testing::TestWithParam<QueryCase>
{
};

// query1 returns k, the number of distinct found lines; the listing then splits on CR LF into k +
// 2 pieces: k records, the closing "\t\t" record and the empty piece after the last CR LF. In
// "ABCB", k is 2 and the four pieces are "\tc 00 y\t", "\tb 00 x\t", "\t\t" and "".
TEST_P(MacListQueryCases, WritesDistinctLinesAndFillsRecords)
{
    const QueryCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", c.list);
    rig.load();
    Session &f = rig.session();

    const double k = query1(f, QStringLiteral("00"));

    const QByteArray file = rig.readFile("/betweenp.txt");
    EXPECT_EQ(file, c.expected);
    // fromLatin1 maps each byte to one character, which matches the file for these all-ASCII
    // cases.
    const QStringList lines = QString::fromLatin1(file).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), qsizetype(k) + 2) << "records 0..lmc and nothing after";
    EXPECT_DOUBLE_EQ(f.mac.lmc, k);
    // r runs up to k inclusive, so qrec[k] must hold the closing "\t\t" record as well.
    for (qsizetype r = 0; r <= qsizetype(k); ++r)
        EXPECT_EQ(f.mac.qrec[size_t(r)], lines.at(r)) << "record " << r;
    EXPECT_EQ(rig.view3.text(), QString::fromLatin1(file));
    EXPECT_TRUE(rig.dialogs.shown().empty());
}

// "00" plus 718 letters puts the key 720 characters before its line end, one too far, so only "b
// 00" is expected.
const QByteArray kLong = "first\r\n00" + repeat('a', 718) + "\r\nb 00\r\n";

// Each expected line is the found line lowercased, wrapped in TABs and ended with CR LF; lines
// without "00", such as "alpha" or "nothing", are left out, and a line holding the key twice
// appears once. The test name is taken from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Lists, MacListQueryCases,
    ::testing::Values(
        // A, B, C, B: the first B is a repeat of the last; C comes before it.
        QueryCase{"ABCB", "alpha\r\nB 00 x\r\nC 00 y\r\nB 00 x\r\n",
                  "\tc 00 y\t\r\n\tb 00 x\t\r\n\t\t\r\n"},
        QueryCase{"firstLine", "sn1\t00-aa\r\nnothing\r\n", "\tsn1\t00-aa\t\r\n\t\t\r\n"},
        QueryCase{"lastLineWithoutLineEnd", "x\r\nlast 00", "\tlast 00\t\r\n\t\t\r\n"},
        // The key 719 characters before its line end is kept, 720 is too far.
        QueryCase{"keyJustInReach", "first\r\n00" + repeat('a', 717) + "\r\n",
                  "\t00" + repeat('a', 717) + "\t\r\n\t\t\r\n"},
        QueryCase{"keyTooFarFromLineEnd", kLong, "\tb 00\t\r\n\t\t\r\n"},
        // In the first line the text is cut 719 characters after the key.
        QueryCase{"longFirstLine", "00" + repeat('a', 800) + "\r\n",
                  "\t00" + repeat('a', 718) + "\t\r\n\t\t\r\n"},
        QueryCase{"upperCase", "SN1\tAA-00-CC\r\n", "\tsn1\taa-00-cc\t\r\n\t\t\r\n"},
        QueryCase{"twoKeysOneLine", "a 00 000 b\r\nz\r\n", "\ta 00 000 b\t\r\n\t\t\r\n"},
        // Lines end at LF or at CR as at CR LF.
        QueryCase{"lineFeedsOnly",
                  "00" + repeat('x', 398) + "\n00" + repeat('y', 398) + "\n00" + repeat('z', 398) +
                      "\n",
                  "\t00" + repeat('x', 398) + "\t\r\n" + "\t00" + repeat('y', 398) + "\t\r\n" +
                      "\t00" + repeat('z', 398) + "\t\r\n\t\t\r\n"},
        QueryCase{"carriageReturnsOnly", "a 00\rb 00\rc", "\ta 00\t\r\n\tb 00\t\r\n\t\t\r\n"},
        QueryCase{"mixedLineEnds", "a 00\nb 00\r\nc 00\rd 00",
                  "\ta 00\t\r\n\tb 00\t\r\n\tc 00\t\r\n\td 00\t\r\n\t\t\r\n"},
        // An empty line between (CR LF LF) stays an empty line, not part of a record.
        QueryCase{"blankLineBetween", "a 00\r\n\nb 00\r\n", "\ta 00\t\r\n\tb 00\t\r\n\t\t\r\n"},
        // A first line that reappears later is kept at its later place only.
        QueryCase{"firstLineRepeatedLater", "a00\r\nb00\r\na00\r\n",
                  "\tb00\t\r\n\ta00\t\r\n\t\t\r\n"},
        QueryCase{"noKey", "nothing\r\nhere\r\n", "\t\t\r\n"}),
    [](const auto &row) { return std::string(row.param.name); });

// The listing is compared as GB18030 bytes, so the Chinese text must come through decoding and
// re-encoding unchanged.
TEST(MacListQuery, ChineseListIsReadAsGb18030AndListingWrittenSo)
{
    Rig rig;
    const QByteArray gb = QStringEncoder("GB18030").encode(QStringLiteral("序列号00\r\n"));
    rig.writeFile("\\MACautro.txt", gb);
    rig.load();
    query1(rig.session(), QStringLiteral("00"));
    EXPECT_EQ(rig.readFile("/betweenp.txt"),
              QStringEncoder("GB18030").encode(QStringLiteral("\t序列号00\t\r\n\t\t\r\n")));
}

TEST(MacListQuery, ResultFileIsFirstACarriageReturnLineThenTheRecords)
{
    Rig rig;
    // The reference is taken before the move because the rig owns the files object afterwards.
    auto files = std::make_unique<RecordingFiles>(rig.dir.path());
    RecordingFiles &rec = *files;
    rig.useFiles(std::move(files));
    rig.writeFile("\\MACautro.txt", "sn\t00-11\r\n");
    rig.load();
    rec.rewrites.clear();

    // Two rewrites are expected: first "\r\r\n", then the full listing, in that order.
    query1(rig.session(), QStringLiteral("00"));

    EXPECT_EQ(rec.rewrites,
              (QStringList{QStringLiteral("betweenp.txt=\r\r\n"),
                           QStringLiteral("betweenp.txt=\tsn\t00-11\t\r\n\t\t\r\n")}));
    // view2 shows the list text with one CR LF added after the list's own CR LF.
    EXPECT_EQ(rig.view2.text(), QStringLiteral("sn\t00-11\r\n\r\n")) << "list text plus CR LF";
}

// view1 is made visible beforehand to show that the query hides it and that the double-click does
// not bring it back.
TEST(MacListQuery, FoundLineShowsResultViewUntilDoubleClick)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", "a 00\r\n");
    rig.load();
    rig.view1.setVisible(true);
    query1(rig.session(), QStringLiteral("00"));
    EXPECT_FALSE(rig.view1.isVisible());
    EXPECT_FALSE(rig.view2.isVisible());
    EXPECT_TRUE(rig.view3.isVisible());

    rig.form->RichTextBox3_DblClick();
    EXPECT_FALSE(rig.view3.isVisible());
    EXPECT_FALSE(rig.view1.isVisible()) << "the double-click only hides the result view";
}

// An empty list raises one dialog and returns 0; betweenp.txt holds only the closing record and
// view2 keeps its initial text. After a list with one found line is queried, an empty file again
// returns 1 and rewrites that earlier line.
TEST(MacListQuery, EmptyFileAsksAgainAndQueriesThePreviousList)
{
    Rig rig;
    rig.load();
    rig.writeFile("\\MACautro.txt", "");
    EXPECT_DOUBLE_EQ(query1(rig.session(), QStringLiteral("00")), 0);
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    EXPECT_EQ(rig.dialogs.shown()[0].text, QStringLiteral("请再打开文件！"));
    EXPECT_EQ(rig.dialogs.shown()[0].title, QStringLiteral("串口通信"));
    EXPECT_EQ(rig.readFile("/betweenp.txt"), QByteArray("\t\t\r\n"));
    EXPECT_EQ(rig.view2.text(), QStringLiteral("RichTextBox2"));

    rig.writeFile("\\MACautro.txt", "a 00\r\n");
    query1(rig.session(), QStringLiteral("00"));
    rig.writeFile("\\MACautro.txt", "");
    EXPECT_DOUBLE_EQ(query1(rig.session(), QStringLiteral("00")), 1);
    EXPECT_EQ(rig.readFile("/betweenp.txt"), QByteArray("\ta 00\t\r\n\t\t\r\n"));
}

struct RefusalCase {
    const char *name;
    // mentions is split on spaces; every word must appear in the dialog text.
    QByteArray list;  // empty: no file
    QString mentions; // texts the message must hold
};

class MacListQueryRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

// A query of "old 00" first sets lmc to 1; the refused query must then return kListRefused and
// leave lmc and qrec[0] as they were.
TEST_P(MacListQueryRefusals, KeepsThePreviousListAndSaysWhy)
{
    const RefusalCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", "old 00\r\n");
    rig.load();
    Session &f = rig.session();
    query1(f, QStringLiteral("00"));
    ASSERT_DOUBLE_EQ(f.mac.lmc, 1);
    if (c.list.isEmpty())
        QFile::remove(rig.path("\\MACautro.txt"));
    else
        rig.writeFile("\\MACautro.txt", c.list);

    EXPECT_DOUBLE_EQ(query1(f, QStringLiteral("00")), kListRefused);

    EXPECT_DOUBLE_EQ(f.mac.lmc, 1);
    EXPECT_EQ(f.mac.qrec[0], QStringLiteral("\told 00\t"));
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    for (const QString &m : c.mentions.split(u' '))
        EXPECT_TRUE(rig.dialogs.shown()[0].text.contains(m))
            << rig.dialogs.shown()[0].text.toStdString();
}

// Each line holds "00" and its own number, so all n lines are distinct found lines.
QByteArray numberedLines(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "sn" + QByteArray::number(i) + "\t00-" + QByteArray::number(i) + "\r\n";
    return out;
}

// 3001 lines is one past the 3000 that LargestListFits accepts. A run of 100003 zeros has 100002
// places where "00" starts; the message must name that number and 100001.
INSTANTIATE_TEST_SUITE_P(
    Limits, MacListQueryRefusals,
    ::testing::Values(RefusalCase{"missingFile", QByteArray(), QStringLiteral("MACautro.txt")},
                      RefusalCase{"tooManyLines", numberedLines(3001), QStringLiteral("3000 3001")},
                      RefusalCase{"tooManyOccurrences", repeat('0', 100003) + "\r\n",
                                  QStringLiteral("100002 100001")}),
    [](const auto &row) { return std::string(row.param.name); });

// qrec[3000] holds the closing record, so 3000 found lines use slots 0 to 3000.
TEST(MacListQuery, LargestListFits)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", numberedLines(3000));
    rig.load();
    EXPECT_DOUBLE_EQ(query1(rig.session(), QStringLiteral("00")), 3000);
    EXPECT_EQ(rig.session().mac.qrec[2999], QStringLiteral("\tsn2999\t00-2999\t"));
    EXPECT_EQ(rig.session().mac.qrec[3000], QStringLiteral("\t\t"));
}

} // namespace
