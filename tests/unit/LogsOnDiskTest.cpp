// The capture log and the switch logs are held in memory for a handler's length, but what
// they hold reaches the disk within about a second, also inside a handler that pours a
// script for minutes; a write the disk refuses is named at once, once, and nothing is lost
// once the disk takes text again. A full disk is a file size limit here: the system refuses
// the write past it as it refuses one on a full disk.

#include "fakes/Rig.h"
#include "textlog/SwitchLog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace bt;
using namespace bt::fake;
using namespace std::chrono_literals;

namespace
{

const QString kBanner = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n");
const QString kPrompt = QStringLiteral("\r\n[Boot]: ");

QString numbered(const QString &stem, int from, int count)
{
    QString out;
    for (int i = from; i < from + count; ++i)
        out += QStringLiteral("%1 %2\r\n").arg(stem).arg(i, 4, 10, QChar(u'0'));
    return out;
}

// What the disk holds of a file in the program folder (not what the program holds).
QByteArray onDisk(const Rig &rig, const QString &name)
{
    QFile f(rig.path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The one file under logs/ (empty when there is none).
QByteArray switchLogOnDisk(const Rig &rig)
{
    const QStringList names = QDir(rig.path("/logs")).entryList(QDir::Files);
    return names.size() == 1 ? onDisk(rig, QStringLiteral("/logs/") + names.front()) : QByteArray();
}

// Times Label1 was given a caption that contains `text`.
int toldTimes(const Rig &rig, const QString &text)
{
    int times = 0;
    for (const QString &line : rig.journal.lines())
        times += line.contains(QStringLiteral("Label1")) && line.contains(text);
    return times;
}

// While it lives, no file of this process grows past `bytes` (as when the disk is full).
class DiskFullPast
{
public:
    explicit DiskFullPast(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~DiskFullPast()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};

// Machine control pours BIOS.txt (300 lines, 6 s) at the boot prompt from inside the receive
// handler that showed the prompt. That handler also logged a page and fed the switch log:
// both are on the disk a second into the pour, not only when it ends, and the pour costs
// the logs a write or two, not one a line.
TEST(LogsOnDisk, WithinASecondInsideALongPour)
{
    Rig rig;
    rig.writeFile("/BIOS.txt", numbered(QStringLiteral("bios line"), 0, 300).toLatin1());
    rig.load();
    rig.openPort();
    rig.form->Option2_MouseUp(mouse::Left, 0); // machine control
    rig.port.receive(kBanner);                 // the break-in: the switch log begins
    rig.port.receive(numbered(QStringLiteral("boot step"), 0, 40)); // below the page's bottom
    ASSERT_FALSE(switchLogOnDisk(rig).isEmpty());
    const QByteArray captureBefore = onDisk(rig, "/110.txt");

    struct Seen {
        Clock::Duration at;
        QByteArray capture;
        QByteArray switchLog;
    };
    std::vector<Seen> seen;
    rig.port.onWrite([&](const PortWrite &w) {
        seen.push_back({w.at, onDisk(rig, "/110.txt"), switchLogOnDisk(rig)});
    });
    rig.port.receive(QStringLiteral("last words before the prompt") + kPrompt);
    rig.port.onWrite({});

    ASSERT_GE(seen.size(), 300u) << "BIOS.txt was not poured";
    const Clock::Duration poured = seen.back().at - seen.front().at;
    ASSERT_GE(poured, 5s);
    const QByteArray capture = onDisk(rig, "/110.txt");
    const QByteArray switchLog = switchLogOnDisk(rig);
    ASSERT_NE(capture, captureBefore) << "the prompt's handler logged no page";
    ASSERT_TRUE(switchLog.contains("last words before the prompt"));
    int states = 1;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen &s = seen[i];
        if (i > 0 && (s.capture != seen[i - 1].capture || s.switchLog != seen[i - 1].switchLog))
            ++states;
        if (s.at - seen.front().at < 1s)
            continue;
        ASSERT_EQ(s.capture, capture) << "the page was not on the disk "
                                      << (s.at - seen.front().at) / 1ms << " ms into the pour";
        ASSERT_EQ(s.switchLog, switchLog) << "the switch log was not on the disk "
                                          << (s.at - seen.front().at) / 1ms << " ms into the pour";
    }
    EXPECT_LE(states, 3) << "the logs were written again and again during the pour";
}

// Pages the disk refuses when the handler's logs are written out: the operator is told as
// soon as the handler has returned, once however many pages follow, and once the disk
// takes text again the log holds every line in order.
TEST(LogsOnDisk, ARefusedPageIsNamedAtOnceOnceAndNothingIsLost)
{
    Rig rig;
    rig.load();
    rig.openPort();
    const QString refused = QStringLiteral("无法写入记录文件 ") + rig.path("/110.txt");
    int next = 0;
    auto receiveLines = [&](int count) {
        rig.port.receive(numbered(QStringLiteral("line"), next, count));
        next += count;
    };
    {
        const DiskFullPast full(rlim_t(onDisk(rig, "/110.txt").size() + 100));
        ASSERT_TRUE(full.ok());
        receiveLines(60); // pages fill inside the handler and are held
        EXPECT_EQ(toldTimes(rig, refused), 1) << "not told when the handler's pages were refused";
        for (int i = 0; i < 4; ++i)
            receiveLines(60);
        EXPECT_EQ(toldTimes(rig, refused), 1) << "told more than once";
    }
    receiveLines(60); // room again: the next full page writes what waited
    const QString log = QString::fromLatin1(onDisk(rig, "/110.txt"));
    qsizetype at = 0;
    int last = -1;
    for (int i = 0; i < next; ++i) {
        const qsizetype found =
            log.indexOf(QStringLiteral("line %1\r\n").arg(i, 4, 10, QChar(u'0')));
        if (found < 0)
            break;
        ASSERT_GT(found, at - 1) << "line " << i << " out of order";
        at = found;
        last = i;
    }
    // Everything up to the page still being filled.
    EXPECT_GT(last, next - 40) << "lines were lost: the log ends at line " << last;
}

// The held text of a switch log that the disk refuses when the log is closed: the close
// names the log instead of reporting it written.
TEST(LogsOnDisk, ASwitchLogRefusedAtItsCloseIsNamed)
{
    Rig rig;
    rig.load();
    openSwitchLog(rig.session(), QStringLiteral("sn1"), QStringLiteral("first\r\n"));
    switchLogWrite(rig.session(), QString(8000, u'x'));
    {
        const DiskFullPast full(4096);
        ASSERT_TRUE(full.ok());
        closeSwitchLog(rig.session());
    }
    EXPECT_EQ(toldTimes(rig, QStringLiteral("无法写入交换机记录")), 1);
}

} // namespace
