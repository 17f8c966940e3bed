// The rows a text view draws: cut at line ends and, with word wrap, after the last space
// that fits; text added at the end cut the same way as the whole text at once.

#include "platform/ViewRows.h"

#include <gtest/gtest.h>

#include <random>

namespace bt
{
namespace
{

// Every character 10 wide, a Chinese one 20, a tab 80.
int advance(char32_t c)
{
    // Fixed widths let the expected cuts be worked out by hand; every code point from 0x2E80 up
    // counts as wide.
    if (c == U'\t')
        return 80;
    return c >= 0x2E80 ? 20 : 10;
}

QStringList rows(const ViewRows &v)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out << v.row(r).toString();
    return out;
}

struct CutCase {
    const char *name;
    int wrap;
    QString text;
    QStringList rows;
};

TEST(ViewRows, CutsAtLineEndsAndAfterTheLastSpaceThatFits)
{
    // For example, WordsMoveWhole at width 100: "show interface" needs 140, so the row ends after
    // "show "; "interface " is exactly 100 and fits; SpacesHangOverTheEdge keeps all its spaces on
    // the first row even though they pass 40.
    const CutCase cases[] = {
        {"Empty", 0, QString(), {QString()}},
        {"LineEndsOnly", 0, QStringLiteral("a\n\nbc\n"), {"a", "", "bc", ""}},
        {"NoWrapKeepsLongLines", 0, QStringLiteral("abcdefghijklmnop"), {"abcdefghijklmnop"}},
        {"WordsMoveWhole",
         100,
         QStringLiteral("show interface brief"),
         {"show ", "interface ", "brief"}},
        {"ALongWordIsCutAnywhere",
         50,
         QStringLiteral("GigabitEthernet"),
         {"Gigab", "itEth", "ernet"}},
        {"SpacesHangOverTheEdge", 40, QStringLiteral("ab      cd"), {"ab      ", "cd"}},
        {"ChineseIsWider", 60, QStringLiteral("交换机已就绪"), {"交换机", "已就绪"}},
        {"TabIsWide", 100, QStringLiteral("a\tb\tc"), {"a\tb", "\tc"}},
        {"WrapThenLineEnd", 50, QStringLiteral("abcdefg\nh"), {"abcde", "fg", "h"}},
    };
    for (const CutCase &c : cases) {
        ViewRows v(advance);
        v.setWrapWidth(c.wrap);
        v.setText(c.text);
        EXPECT_EQ(rows(v), c.rows) << c.name;
    }
}

TEST(ViewRows, AddedTextIsCutAsTheWholeTextWouldBe)
{
    const QString text = QStringLiteral(
        "Switch#show running-config\ninterface GigabitEthernet0/0/1\n description 上联端口\n"
        " port link-type trunk\n\n\tundo shutdown\nSwitch#");
    // A fixed seed makes the random piece sizes the same on every run.
    std::mt19937 random(7);
    for (int wrap : {0, 60, 95, 200}) {
        ViewRows whole(advance);
        whole.setWrapWidth(wrap);
        whole.setText(text);
        for (int round = 0; round < 50; ++round) {
            ViewRows pieces(advance);
            pieces.setWrapWidth(wrap);
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 9)(random);
                // append returns the first row it changed, which is the last row before the new
                // text, because added text can only re-cut that row.
                const int changed = pieces.rowCount() - 1;
                EXPECT_EQ(pieces.append(QStringView(text).mid(at, n)), changed);
                at += n;
            }
            ASSERT_EQ(rows(pieces), rows(whole)) << "wrap " << wrap << " round " << round;
            if (wrap == 0) {
                // widest is compared only without wrap.
                EXPECT_EQ(pieces.widest(), whole.widest());
            }
        }
    }
}

TEST(ViewRows, PositionsInARow)
{
    ViewRows v(advance);
    v.setText(QStringLiteral("ab交c\nxy"));
    // Offsets and pixels agree both ways; a point nearer the right half of a character
    // lands behind it.
    EXPECT_EQ(v.xOf(0, 3), 40);
    EXPECT_EQ(v.offsetAt(0, 0), 0);
    EXPECT_EQ(v.offsetAt(0, 14), 1);
    EXPECT_EQ(v.offsetAt(0, 31), 3);
    EXPECT_EQ(v.offsetAt(0, 500), 4) << "past the end of the row: its end, not the next row";
    // The line end at offset 4 still belongs to row 0; offset 5 starts row 1.
    EXPECT_EQ(v.rowAt(4), 0);
    EXPECT_EQ(v.rowAt(5), 1);
    EXPECT_EQ(v.rowAt(7), 1) << "the end of the text belongs to the last row";

    // A character outside the basic plane is one character: never cut in two.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // Each face is 20 wide, so "ab" plus a face needs 40 > 30 and each face gets a row of its own.
    v.setWrapWidth(30);
    v.setText(QStringLiteral("ab") + face + face);
    EXPECT_EQ(rows(v), (QStringList{QStringLiteral("ab"), face, face}));
    // A face is two UTF-16 units, so a point past its middle lands two offsets into the row.
    EXPECT_EQ(v.offsetAt(1, 15), v.rowStart(1) + 2);
}

TEST(ViewRows, CopiedTextAndWords)
{
    ViewRows v(advance);
    v.setText(QStringLiteral("Switch#show clock\n12:00:01 UTC\n"));
    // copied takes an end-exclusive range, turns each line end into CR LF and clamps both ends to
    // the text: -5 becomes 0 and 1000 the end at 31.
    EXPECT_EQ(v.copied(7, 22), QStringLiteral("show clock\r\n12:0"));
    EXPECT_EQ(v.copied(-5, 3), QStringLiteral("Swi"));
    EXPECT_EQ(v.copied(27, 1000), QStringLiteral("UTC\r\n"));
    const auto word = [&](qsizetype at) {
        const auto [from, to] = v.wordAt(at);
        return v.text().mid(from, to - from);
    };
    EXPECT_EQ(word(2), QStringLiteral("Switch"));
    EXPECT_EQ(word(6), QStringLiteral("#"));
    EXPECT_EQ(word(17), QStringLiteral("clock")) << "at the line end: the word before it";
    EXPECT_EQ(word(18), QStringLiteral("12"));
    EXPECT_EQ(word(31), QString()) << "the empty last line";
}

} // namespace
} // namespace bt
