// The line settings string of a port ("9600,n,8,1") read into its parts, as both system
// ports (Qt SerialPort on Linux, the Windows API) apply it.

#include "platform/LineSettings.h"

#include <gtest/gtest.h>

using namespace bt;

namespace
{

// Only the valid rows set baud through stop bits; the invalid rows leave them at these defaults,
// which are never compared because the test returns once parsing has failed.
struct SettingsCase {
    const char *name;
    const char *text;
    bool valid;
    int baud = 0;
    LineSettings::Parity parity = LineSettings::Parity::None;
    int dataBits = 0;
    LineSettings::StopBits stopBits = LineSettings::StopBits::One;
};

class LineSettingsText : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(LineSettingsText, ReadsIntoItsParts)
{
    const SettingsCase &c = GetParam();
    const std::optional<LineSettings> s = parseLineSettings(QString::fromLatin1(c.text));
    // ASSERT rather than EXPECT, so a row whose validity is wrong ends here and the empty optional
    // is never dereferenced below.
    ASSERT_EQ(s.has_value(), c.valid);
    if (!s)
        return;
    EXPECT_EQ(s->baud, c.baud);
    EXPECT_EQ(s->parity, c.parity);
    EXPECT_EQ(s->dataBits, c.dataBits);
    EXPECT_EQ(s->stopBits, c.stopBits);
}

using P = LineSettings::Parity;
using S = LineSettings::StopBits;
// Each row's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores. The valid rows show that spaces around parts are trimmed, parity letters match
// in either case, and "mark" is accepted as well as "s". Among the invalid rows are zero baud,
// nine data bits and three stop bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSettingsText,
    ::testing::Values(
        SettingsCase{"Usual", "9600,n,8,1", true, 9600, P::None, 8, S::One},
        SettingsCase{"SpacesAndCapitals", " 115200 , E , 7 , 2 ", true, 115200, P::Even, 7, S::Two},
        SettingsCase{"OddOneAndAHalf", "4800,o,5,1.5", true, 4800, P::Odd, 5, S::OneAndHalf},
        SettingsCase{"MarkAndSpace", "1200,mark,6,1", true, 1200, P::Mark, 6, S::One},
        SettingsCase{"Space", "1200,s,8,1", true, 1200, P::Space, 8, S::One},
        SettingsCase{"ThreeParts", "9600,n,8", false}, SettingsCase{"NoBaud", ",n,8,1", false},
        SettingsCase{"ZeroBaud", "0,n,8,1", false},
        SettingsCase{"UnknownParity", "9600,x,8,1", false},
        SettingsCase{"NineBits", "9600,n,9,1", false},
        SettingsCase{"ThreeStopBits", "9600,n,8,3", false}),
    [](const auto &i) { return std::string(i.param.name); });

} // namespace
