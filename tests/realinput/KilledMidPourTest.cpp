// The real program SIGKILLed in the middle of a long pour: machine control pours a 2000-line
// BIOS.txt at the boot loader prompt, forty seconds inside the one receive handler that
// found the prompt, and the window serves nothing meanwhile. Once the pour has gone on for
// a second, what the switch printed up to the prompt (the last of it taken by that very
// handler) is on the disk: the switch log holds all of it, in order; the capture log holds
// it in its records up to the page being filled (which the log takes when that page is
// full). A kill sooner loses at most the text of the prompt's handler. Each case prints what
// its kill lost; --gtest_repeat gathers the most a kill loses.

#include "RealWindow.h"

#include <QDir>
#include <QElapsedTimer>

#include <csignal>

namespace bt::test
{
namespace
{

constexpr int kBiosLines = 2000;
const QByteArray kBanner = "BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n";
const QByteArray kPrompt = "\r\n[Boot]: ";

QByteArray bootLine(int i)
{
    return "boot step " + QByteArray::number(i).rightJustified(4, '0') +
           ": memory and flash checked\r\n";
}

QByteArray bootLines(int from, int count)
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out += bootLine(i);
    return out;
}

struct KillCase {
    const char *name;
    int afterMs; // how long the pour has been on the wire when the program is killed
};

class KilledMidPour : public RealWindow, public ::testing::WithParamInterface<KillCase>
{
protected:
    // The one switch log under logs/ (empty while there is none).
    QByteArray switchLog() const
    {
        const QStringList names =
            QDir(path(QStringLiteral("logs"))).entryList({QStringLiteral("upgrade-*.txt")});
        return names.size() == 1 ? readFile(QStringLiteral("logs/") + names.front()) : QByteArray();
    }
};

TEST_P(KilledMidPour, TheLogsHoldAllButTheLastSecond)
{
    const KillCase &c = GetParam();
    QByteArray bios;
    for (int i = 0; i < kBiosLines; ++i)
        bios += "bios line " + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
    writeFile(QStringLiteral("BIOS.txt"), bios);
    start();
    openPort();
    const QImage before = settled();
    click(Ctl::Mode);
    ASSERT_FALSE(waitChange(before, rect(Ctl::Mode), 20).isNull()) << "the caption stayed 人";

    // The switch boots: the break-in opens its log.
    QByteArray printed = kBanner;
    device(kBanner);
    ASSERT_TRUE(waitWire("\x02").contains('\x02')) << "machine control did not break in";
    // Boot text in bursts, each on the disk (its handler has returned) before the next.
    // A burst is taller than two pages, so each begins on a full page, and the page of the
    // last burst goes to the capture log in the prompt's handler.
    constexpr int kBursts = 10, kBurstLines = 60;
    const qsizetype burstBytes = kBurstLines * bootLine(0).size();
    const int pageLines = rect(Ctl::Label1).height() * 15 / 350 + 1; // lines of 350 twips
    ASSERT_GT(kBurstLines, 2 * pageLines);
    for (int b = 0; b < kBursts; ++b) {
        const QByteArray burst = bootLines(b * kBurstLines, kBurstLines);
        printed += burst;
        device(burst);
        ASSERT_TRUE(waitFor([&] { return switchLog().endsWith(burst); }))
            << "burst " << b << " did not reach the switch log";
    }
    // The last lines come with the prompt (under the 4 KB a read of the port takes), so the
    // handler that pours takes them itself.
    const QByteArray last = bootLines(kBursts * kBurstLines, 90) + kPrompt;
    printed += last;
    device(last);
    ASSERT_TRUE(waitWire("bios line 0000").contains("bios line 0000")) << "no pour at the prompt";
    QElapsedTimer pouring;
    pouring.start();
    QByteArray poured;
    waitFor([&] {
        poured += wire();
        return pouring.elapsed() >= c.afterMs;
    });
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGKILL), 0);
    ASSERT_TRUE(app.waitForFinished(kWaitMs));
    poured += wire();
    ASSERT_FALSE(poured.contains("bios line " + QByteArray::number(kBiosLines - 1)))
        << "the pour had ended before the kill";

    // The switch log: what the switch printed, from the break-in on, cut only at its end.
    const QByteArray log = switchLog();
    ASSERT_TRUE(printed.startsWith(log)) << "the switch log is not what the switch printed, in "
                                            "order: "
                                         << log.right(400).constData();
    const qsizetype switchLost = printed.size() - log.size();

    // The capture log: after its first empty line, one record a full page, each the page
    // text so far (machine control never empties it) and a line end; the last may be cut
    // short by the kill. It holds the switch's text up to its last full page: the page
    // being filled (drawn since the last page break) is logged when it is full.
    const QByteArray capture = readFile(QStringLiteral("110.txt"));
    ASSERT_TRUE(capture.startsWith("\r\n"));
    qsizetype captured = 0;
    for (qsizetype at = capture.indexOf(kBanner); at >= 0;) {
        const qsizetype next = capture.indexOf(kBanner, at + 1);
        QByteArray record = capture.mid(at, next < 0 ? -1 : next - at);
        if (record.endsWith("\r\n"))
            record.chop(2);
        ASSERT_TRUE(printed.startsWith(record) && record.size() >= captured)
            << "a capture log record is not the page text so far: "
            << record.right(300).constData();
        captured = record.size();
        at = next;
    }
    const qsizetype captureLost = printed.size() - captured;

    std::printf("killed %lld ms into the pour: of the %lld bytes the switch printed, the switch "
                "log lacks %lld, the capture log %lld\n",
                static_cast<long long>(pouring.elapsed()), static_cast<long long>(printed.size()),
                static_cast<long long>(switchLost), static_cast<long long>(captureLost));
    RecordProperty("switch_log_bytes_lost", int(switchLost));
    RecordProperty("capture_log_bytes_lost", int(captureLost));
    // The page being filled at the kill: the prompt's text, drawn below the last page break,
    // and at most a page before it (when a burst came in two reads).
    const qsizetype pageBytes = (pageLines + 1) * bootLine(0).size();
    if (c.afterMs >= 1000) {
        EXPECT_EQ(switchLost, 0) << "the switch log lost text it took a second before the kill";
        EXPECT_LE(captureLost, last.size() + pageBytes)
            << "the capture log lost pages it took a second before the kill";
    } else {
        // At most what the prompt's handler took.
        EXPECT_LE(switchLost, last.size());
        EXPECT_LE(captureLost, last.size() + burstBytes + pageBytes);
    }
}

const KillCase kKills[] = {
    {"AFifthOfASecondIn", 200},
    {"ASecondAndAHalfIn", 1500},
    {"FourSecondsIn", 4000},
    {"TwelveSecondsIn", 12000},
};

INSTANTIATE_TEST_SUITE_P(Kills, KilledMidPour, ::testing::ValuesIn(kKills),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace bt::test
