// The CR LF normaliser: every line end as CR LF, a CR LF split over two pieces kept as one
// line end, and whether the text had line ends of another form.

#include "platform/LineEnds.h"

#include <gtest/gtest.h>

using namespace bt;

namespace
{

struct LineEndCase {
    const char *name;
    QString text;
    QString expected;
    bool changed;
};

const LineEndCase kWholeTexts[] = {
    {"CrLfStays", QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\r\nb\r\n"), false},
    {"LoneLf", QStringLiteral("a\nb\n"), QStringLiteral("a\r\nb\r\n"), true},
    {"LoneCr", QStringLiteral("a\rb"), QStringLiteral("a\r\nb"), true},
    {"CrAtTheEnd", QStringLiteral("a\r"), QStringLiteral("a\r\n"), true},
    {"LfCr", QStringLiteral("a\n\rb"), QStringLiteral("a\r\n\r\nb"), true},
    {"NoLineEnd", QStringLiteral("abc"), QStringLiteral("abc"), false},
    {"Empty", QString(), QString(), false},
};

TEST(LineEnds, AWholeTextHasEveryLineEndAsCrLf)
{
    for (const LineEndCase &c : kWholeTexts) {
        bool changed = !c.changed;
        EXPECT_EQ(withCrLf(c.text, nullptr, &changed), c.expected) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

TEST(LineEnds, ACrLfSplitOverTwoPiecesStaysOneLineEnd)
{
    bool afterCr = false;
    QString out = withCrLf(u"one\r", &afterCr);
    EXPECT_TRUE(afterCr);
    out += withCrLf(u"\ntwo\n", &afterCr);
    EXPECT_FALSE(afterCr);
    out += withCrLf(u"three\r", &afterCr);
    out += withCrLf(u"four", &afterCr);
    EXPECT_EQ(out, QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
}

} // namespace
