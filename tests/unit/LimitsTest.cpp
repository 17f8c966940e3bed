// The keyboard tables under an operator who never stops: 100,000 keys without Enter,
// 2,000 distinct command lines, and the history cursor pushed far past both ends, on the
// picture screen and in the terminal view. The tables keep their sizes, the line keeps
// its Enter slot, the history keeps the newest 1000 lines, and the program keeps working.

#include "fakes/Keys.h"
#include "fakes/Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace bt;
using namespace bt::fake;

namespace
{

struct ScreenCase {
    const char *name;
    std::function<void(Rig &)> enter; // after start-up: the screen the keys go to
};

void pictureScreen(Rig &rig)
{
    ASSERT_TRUE(rig.session().mode.KeyPreview);
}

void terminalView(Rig &rig)
{
    press(*rig.form, ctrl('F'));
    ASSERT_TRUE(rig.view1.isVisible());
    ASSERT_FALSE(rig.session().mode.KeyPreview);
}

class KeyboardLimits : public ::testing::TestWithParam<ScreenCase>
{
protected:
    void SetUp() override
    {
        rig.load();
        GetParam().enter(rig);
        rig.openPort();
    }
    Rig rig;
};

// Characters that are neither pacing keys nor the time-stamp key on either screen.
QChar plainChar(int i)
{
    static const QString set = QStringLiteral("0123456789abcdefgijlmnopqrtuvwxyz-_/.");
    return set.at(i % set.size());
}

// The switch echoes the line and prints its prompt: the receive path starts a new line.
void deviceAnswers(Rig &rig, const QString &line)
{
    rig.port.receive(line + QStringLiteral("\nSwitch#"));
}

QString historyLine(int i)
{
    return QStringLiteral("show interface %1\r").arg(i, 4, 10, QChar(u'0'));
}

TEST_P(KeyboardLimits, HundredThousandKeysWithoutEnterFillTheLineAndKeepItsEnter)
{
    Form1 &form = *rig.form;
    Session &f = form.session();
    QString line;
    for (int i = 0; i < 100000; ++i) {
        const QChar c = plainChar(i);
        if (i < 10240)
            line += c;
        press(form, typed(c));
        if (f.keyLine.ib < 0 || f.keyLine.ib > 10240)
            FAIL() << "ib left the line after key " << i << ": " << f.keyLine.ib;
    }
    EXPECT_EQ(f.keyLine.ib, 10240);
    EXPECT_EQ(f.keyLine.keybuf.size(), size_t(kKeybufSize));
    EXPECT_EQ(f.keyLine.keybuf[10239], QString(line.back()));
    EXPECT_TRUE(f.keyLine.keybuf[10240].isEmpty()) << "the last slot is kept for the Enter";
    EXPECT_TRUE(rig.port.writes().empty()) << "nothing goes out before Enter";

    press(form, kEnter);
    EXPECT_EQ(rig.port.written(), line + u'\r');
    EXPECT_EQ(f.keyLine.histcount, 1);
    EXPECT_EQ(f.keyLine.histline[1], line + u'\r');
    EXPECT_TRUE(std::all_of(f.keyLine.keybuf.begin(), f.keyLine.keybuf.end(),
                            [](const QString &s) { return s.isEmpty(); }));

    // The program goes on: after the device's answer the next line goes out as usual.
    deviceAnswers(rig, line);
    const size_t before = rig.port.writes().size();
    typeText(form, "show ver\r");
    QString next;
    for (size_t i = before; i < rig.port.writes().size(); ++i)
        next += rig.port.writes()[i].text;
    EXPECT_EQ(next, QStringLiteral("show ver\r"));
}

TEST_P(KeyboardLimits, TwoThousandLinesKeepTheNewestThousandAndTheCursorInside)
{
    Form1 &form = *rig.form;
    Session &f = form.session();
    f.keyLine.hold = 0;
    for (int i = 1; i <= 2000; ++i) {
        typeText(form, historyLine(i));
        deviceAnswers(rig, historyLine(i));
    }
    ASSERT_EQ(f.keyLine.histcount, 1000);
    EXPECT_EQ(f.keyLine.histline.size(), size_t(kHistSize));
    EXPECT_TRUE(f.keyLine.histline[0].isEmpty());
    for (int pos = 1; pos <= 1000; ++pos)
        ASSERT_EQ(f.keyLine.histline[size_t(pos)], historyLine(1000 + pos)) << "slot " << pos;
    EXPECT_EQ(f.keyLine.histpos, 1001);

    // Down far past the table: the cursor stops one past it and the line there is empty.
    for (int i = 0; i < 1500; ++i) {
        press(form, kDown);
        ASSERT_LE(f.keyLine.histpos, 1001);
    }
    EXPECT_EQ(f.keyLine.histpos, 1001);
    size_t before = rig.port.writes().size();
    press(form, kEnter);
    EXPECT_EQ(rig.port.writes().size(), before) << "the empty line sends nothing";
    EXPECT_EQ(f.keyLine.histpos, 1000);

    // Up far past the oldest line: the cursor stops at 1, and Enter sends the oldest kept.
    for (int i = 0; i < 1500; ++i) {
        press(form, kUp);
        ASSERT_GE(f.keyLine.histpos, 1);
    }
    EXPECT_EQ(f.keyLine.histpos, 1);
    before = rig.port.writes().size();
    press(form, kEnter);
    QString sent;
    for (size_t i = before; i < rig.port.writes().size(); ++i)
        sent += rig.port.writes()[i].text;
    EXPECT_EQ(sent, historyLine(1001));
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardLimits,
                         ::testing::Values(ScreenCase{"pictureScreen", pictureScreen},
                                           ScreenCase{"terminalView", terminalView}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
