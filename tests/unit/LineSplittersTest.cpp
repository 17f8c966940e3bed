// bsfun, tsfun and shangcb on one table of texts.

#include "textlog/LineSplitters.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// bsLines and tsLines leave out index 0 of their tables. scd is compared exactly as bsfun leaves
// it.
struct SplitCase {
    const char *name;
    QString text;
    QStringList bsLines; // bsline[1..scn-1]
    long long scd;
    QStringList tsLines; // tsline[1..tscn-1]
};

// Copies table[1] up to table[countPlusOne-1]. For example, scn 3 yields entries 1 and 2, and a
// count of 1 yields an empty list.
QStringList lines(const std::vector<QString> &table, long long countPlusOne)
{
    QStringList out;
    for (long long i = 1; i < countPlusOne; ++i)
        out << table[size_t(i)];
    return out;
}

TEST(LineSplitters, TableOfTexts)
{
    const QString A = QStringLiteral("ab"), B = QStringLiteral("cd"), C = QStringLiteral("ef");
    // In "threeLines", bsfun splits at each CR and the LF stays at the head of the next piece
    // ("\n"+B). The trailing "ef" has no CR, so it is not counted. tsfun appends a CR first, so it
    // does count "\n"+C. A lone LF never splits, as "lfOnly" shows.
    const std::vector<SplitCase> cases = {
        {"empty", QString(), {}, 1, {QString()}},
        {"crcr",
         QStringLiteral("\r\r"),
         {QString(), QString()},
         3,
         {QString(), QString(), QString()}},
        {"lfOnly", QStringLiteral("x\ny\n"), {}, 1, {QStringLiteral("x\ny\n")}},
        {"xCrLf",
         QStringLiteral("X\r\n"),
         {QStringLiteral("X")},
         3,
         {QStringLiteral("X"), QStringLiteral("\n")}},
        {"threeLines", A + "\r\n" + B + "\r\n" + C, {A, "\n" + B}, 8, {A, "\n" + B, "\n" + C}},
        {"trailingCr",
         QStringLiteral("a\r"),
         {QStringLiteral("a")},
         3,
         {QStringLiteral("a"), QString()}},
    };
    for (const SplitCase &c : cases) {
        // A fresh Rig for each case, because a shorter split leaves a longer one's entries in the
        // table (see the next test).
        Rig rig;
        bsfun(rig.session(), c.text);
        EXPECT_EQ(lines(rig.session().script.bsline, rig.session().script.scn), c.bsLines)
            << c.name;
        EXPECT_EQ(rig.session().script.scd, c.scd) << c.name;
        // tsfun rewrites its argument, so it works on a copy, and c.text stays available for the
        // comparison.
        QString t = c.text;
        tsfun(rig.session(), t);
        EXPECT_EQ(t, c.text + "\r")
            << c.name << ": tsfun appends the carriage return to its argument";
        EXPECT_EQ(lines(rig.session().page.tsline, qint64(rig.session().page.tscn)), c.tsLines)
            << c.name;
    }
}

TEST(LineSplitters, LeftoversOfALongerSplitStayButAreNotCounted)
{
    Rig rig;
    bsfun(rig.session(), QStringLiteral("1\r2\r3\r"));
    bsfun(rig.session(), QStringLiteral("9\r"));
    // scn drops to 2 for the single line, while bsline[2] still holds "2" from the first split.
    EXPECT_EQ(rig.session().script.scn, 2);
    EXPECT_EQ(rig.session().script.bsline[1], QStringLiteral("9"));
    EXPECT_EQ(rig.session().script.bsline[2], QStringLiteral("2"));
}

TEST(LineSplitters, MoreLinesThanTheTableHoldsGrowsTheTableAndLosesNothing)
{
    Rig rig;
    QString text;
    const int n = kBslineSize + 5;
    for (int i = 1; i <= n; ++i)
        text += QString::number(i) + u'\r';
    bsfun(rig.session(), text);
    EXPECT_EQ(rig.session().script.scn, n + 1);
    EXPECT_EQ(rig.session().script.bsline[size_t(n)], QString::number(n));
    QString log = text;
    tsfun(rig.session(), log);
    // There are n lines ending in CR, plus an empty piece after the CR that tsfun appends, so n+1
    // lines and a count of n+2.
    EXPECT_EQ(rig.session().page.tscn, n + 2);
}

TEST(LineSplitters, ShangcbComparesWholeLinesExactly)
{
    Rig rig;
    Session &f = rig.session();
    EXPECT_FALSE(shangcb(f, QStringLiteral("show\r")));
    f.keyLine.histline[1] = QStringLiteral("show run\r");
    f.keyLine.histline[2] = QStringLiteral("display\r");
    f.keyLine.histcount = 2;
    EXPECT_TRUE(shangcb(f, QStringLiteral("show run\r")));
    EXPECT_TRUE(shangcb(f, QStringLiteral("display\r")));
    // The match is exact: a different letter case or a missing CR does not match.
    EXPECT_FALSE(shangcb(f, QStringLiteral("Show run\r")));
    EXPECT_FALSE(shangcb(f, QStringLiteral("show run")));
    // A count beyond the table never reads outside it.
    f.keyLine.histcount = 30000;
    EXPECT_FALSE(shangcb(f, QStringLiteral("nothing")));
}

} // namespace
