// One console log per switch under "logs/": a MAC run leaves one file per switch, from its
// break-in to its confirmation; an upgrade course one file up to the hand-back. Line ends
// become CR LF, also when a CR LF is split over two reads; a log that cannot be written is
// named once in Label1 and the job goes on.

#include "textlog/SwitchLog.h"
#include "automation/MacProgramming.h"
#include "fakes/Rig.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::fake;

namespace
{

// In machine control, receiving kBanner opens a switch log, as the tests below check. kPrompt is
// the boot prompt at which the MAC command appears.
const QString kBanner = QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n");
const QString kPrompt = QStringLiteral("\r\n[Boot]: ");

QString colon(int row)
{
    // The row is shown as two lower-case hex digits, for example row 10 gives 00:1a:2b:3c:4d:0a.
    // This is the form the confirmation line carries.
    return QStringLiteral("00:1a:2b:3c:4d:%1").arg(row, 2, 16, QChar(u'0'));
}

// Row `row`'s address as the MAC command carries it (the table holds it in lower case).
QString address(int row)
{
    return QStringLiteral("00-1a-2b-3c-4d-%1").arg(row, 2, 16, QChar(u'0'));
}

QByteArray macList(int n)
{
    // Makes n table rows of a serial, a tab and an upper-case dashed address, for example SN0001,
    // a tab, then 00-1A-2B-3C-4D-01. The serial in lower case begins each MAC log's name.
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QStringLiteral("SN%1\t00-1A-2B-3C-4D-%2\r\n")
                   .arg(i, 4, 10, QChar(u'0'))
                   .arg(i, 2, 16, QChar(u'0'))
                   .toLatin1();
    return out;
}

// The files under logs/, by name.
QMap<QString, QByteArray> logs(const Rig &rig)
{
    // QMap keeps the names sorted, so the firstKey and lastKey checks below rely on alphabetical
    // order.
    QMap<QString, QByteArray> out;
    const QDir dir(rig.path("/logs"));
    for (const QString &name : dir.entryList(QDir::Files))
        out.insert(name, rig.readFile(QStringLiteral("/logs/") + name));
    return out;
}

// Every line end is CR LF.
bool crLfOnly(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Fails on a CR not followed by LF or an LF not preceded by CR, so "a\r" and "a\n" both
        // fail. An empty array passes.
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

void startMacRun(Rig &rig, const QByteArray &list)
{
    // MAC programming is switched on by Esc in machine control. If ctrlc is not set afterwards,
    // the run never started.
    rig.writeFile("\\MACautro.txt", list);
    rig.load();
    rig.openPort();
    rig.session().mode.ctrlb = true;
    int key = key::Escape;
    macSwitch(rig.session(), key);
    ASSERT_TRUE(rig.session().mac.ctrlc);
}

// Switch `row` boots, is broken into, takes its address and shows it (with a trailing
// chatter line the next read brings).
void programSwitch(Rig &rig, int row)
{
    // Three reads arrive: chatter plus the banner, then the prompt, then the command echo with the
    // confirmation.
    rig.port.receive(QStringLiteral("switch %1 powers on\r\n").arg(row) + kBanner);
    rig.port.receive(kPrompt);
    rig.port.receive(QStringLiteral("m ") + address(row) + QStringLiteral("\r\nMAC address: ") +
                     colon(row) + QStringLiteral("\r\n"));
}

TEST(SwitchLog, MacRunLeavesOneLogPerSwitchFromBreakInToConfirmation)
{
    Rig rig;
    startMacRun(rig, macList(5));
    for (int row = 0; row < 3; ++row)
        programSwitch(rig, row);
    // macna counts the programmed rows, so three switches give 3, and no log stays open after the
    // last confirmation.
    ASSERT_DOUBLE_EQ(rig.session().mac.macna, 3);
    EXPECT_FALSE(switchLogOpen(rig.session()));

    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 3) << QStringList(files.keys()).join(u' ').toStdString();
    // A name is the lower-cased serial, a date and a six-digit time. The digit after sn000 gives
    // the row whose text the file must hold.
    static const QRegularExpression name(QStringLiteral("^sn000(\\d)-20261213-\\d{6}\\.txt$"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QRegularExpressionMatch m = name.match(it.key());
        ASSERT_TRUE(m.hasMatch()) << it.key().toStdString();
        const int row = m.captured(1).toInt();
        const QByteArray &text = it.value();
        SCOPED_TRACE(it.key().toStdString());
        // Each file begins with its own switch's chatter, so no text from the previous switch
        // leaks into it.
        EXPECT_TRUE(text.startsWith(QStringLiteral("switch %1 powers on\r\n").arg(row).toLatin1()))
            << text.toStdString();
        EXPECT_TRUE(text.contains("[Boot]: ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(("MAC address: " + colon(row) + "\r\n").toLatin1()))
            << text.toStdString();
        EXPECT_TRUE(crLfOnly(text));
    }
}

TEST(SwitchLog, ASwitchAtItsBootPromptWithoutBreakInStillGetsItsLog)
{
    Rig rig;
    startMacRun(rig, macList(3));
    rig.port.receive(kPrompt);
    rig.port.receive(QStringLiteral("m ") + address(0) + QStringLiteral("\r\nOK\r\n"));
    ASSERT_DOUBLE_EQ(rig.session().mac.macna, 1);

    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.firstKey().startsWith(QStringLiteral("sn0000-")));
    // With no banner, the prompt alone opens the log, so the file starts at the prompt's CR LF.
    EXPECT_EQ(files.first(), ("\r\n[Boot]: m " + address(0) + "\r\nOK\r\n").toLatin1());
}

TEST(SwitchLog, EscEndsTheLogOfTheSwitchOnTheLine)
{
    Rig rig;
    startMacRun(rig, macList(3));
    rig.port.receive(kBanner);
    ASSERT_TRUE(switchLogOpen(rig.session()));
    int key = key::Escape;
    macSwitch(rig.session(), key);
    EXPECT_FALSE(switchLogOpen(rig.session()));
    // Machine control goes on (the upgrade course may take the switch); the MAC log is done.
    rig.port.receive(QStringLiteral("after the run\r\n"));
    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_TRUE(files.firstKey().startsWith(QStringLiteral("sn0000-")));
    // Only the banner is in the file: text received after Esc never reaches the closed MAC log.
    EXPECT_EQ(files.first(), kBanner.toLatin1());
}

// Machine control breaks into a switch for the upgrade before Esc switches MAC programming
// on: the switch's MAC log still holds its command and confirmation.
TEST(SwitchLog, MacProgrammingStartedAfterAnUpgradeBreakInGetsItsOwnLog)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", macList(3));
    rig.load();
    rig.openPort();
    rig.form->Option2_MouseUp(mouse::Left, 0); // machine control
    rig.port.receive(kBanner);
    // The upgrade log opened at this break-in stays apart from the MAC log that Esc starts later.
    ASSERT_TRUE(switchLogOpen(rig.session()));
    int key = key::Escape;
    macSwitch(rig.session(), key);
    ASSERT_TRUE(rig.session().mac.ctrlc);
    rig.port.receive(kPrompt);
    rig.port.receive(QStringLiteral("m ") + address(0) + QStringLiteral("\r\nMAC address: ") +
                     colon(0) + QStringLiteral("\r\n"));
    ASSERT_DOUBLE_EQ(rig.session().mac.macna, 1);

    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 2) << QStringList(files.keys()).join(u' ').toStdString();
    // The "sn0000-" name sorts before "upgrade-", so first is the MAC log and last is the upgrade
    // log, which holds only the banner.
    EXPECT_TRUE(files.firstKey().startsWith(QStringLiteral("sn0000-")));
    EXPECT_TRUE(files.first().contains(("MAC address: " + colon(0)).toLatin1()));
    EXPECT_TRUE(files.lastKey().startsWith(QStringLiteral("upgrade-")));
    EXPECT_EQ(files.last(), kBanner.toLatin1());
}

TEST(SwitchLog, UpgradeCourseIsOneLogUpToTheHandBack)
{
    Rig rig;
    rig.load();
    rig.openPort();
    rig.writeFile("/BIOS.txt", "bios1\r\nbios2\r\n");
    rig.writeFile("/OS.txt", "os1\r\nos2\r\n");
    rig.form->Option2_MouseUp(mouse::Left, 0); // machine control
    ASSERT_TRUE(rig.session().mode.ctrlb);
    // Replies are queued in order: Ok for the first dialog, then No for the test-configuration
    // question.
    rig.dialogs.answer(Answer::Ok);
    rig.dialogs.answer(Answer::No); // no test configuration: hand back

    rig.port.receive(QStringLiteral("first boot\r\n") + kBanner);
    rig.port.receive(kPrompt);
    rig.port.receive(QStringLiteral("Please TURN OFF the power and RESTART again.\r\n"));
    rig.port.receive(QStringLiteral("second boot\r\n") + kBanner);
    rig.port.receive(kPrompt);
    // The upgrade-OK line ends the course: machine control is handed back and the log closes.
    rig.port.receive(QStringLiteral("System upgrade OK,Please reboot device now\r\n"));
    ASSERT_FALSE(rig.session().mode.ctrlb);
    EXPECT_FALSE(switchLogOpen(rig.session()));
    rig.port.receive(QStringLiteral("after the hand-back\r\n"));

    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^upgrade-20261213-\\d{6}\\.txt$"))
                    .match(files.firstKey())
                    .hasMatch())
        << files.firstKey().toStdString();
    const QByteArray text = files.first();
    for (const char *part : {"first boot", "RESTART again", "second boot", "System upgrade OK"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    // Text after the hand-back must not be in the upgrade log.
    EXPECT_FALSE(text.contains("after the hand-back"));
    EXPECT_TRUE(crLfOnly(text));
}

struct ChunkCase {
    const char *name;
    QString first;       // the text of the break-in
    QStringList chunks;  // what arrives after it
    QByteArray expected; // the file
};

class SwitchLogLineEnds : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(SwitchLogLineEnds, AreCrLfInGb18030)
{
    const ChunkCase &c = GetParam();
    Rig rig;
    rig.load();
    // The log is opened with first as its opening text, then each chunk is written and the log
    // closed. The one file must equal expected byte for byte.
    openSwitchLog(rig.session(), QStringLiteral("sn1"), c.first);
    for (const QString &chunk : c.chunks)
        switchLogWrite(rig.session(), chunk);
    closeSwitchLog(rig.session());
    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), c.expected);
}

// A CR ending one chunk and an LF starting the next make one CR LF, not two. A lone LF or a lone
// CR each become CR LF, and the Chinese text is stored as GB18030 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, SwitchLogLineEnds,
    ::testing::Values(ChunkCase{"crLf", "a\r\n", {"b\r\n"}, "a\r\nb\r\n"},
                      ChunkCase{"crLfSplitOverTwoReads", "a\r", {"\nb\r", "\n"}, "a\r\nb\r\n"},
                      ChunkCase{"lineFeedsOnly", "a\n", {"b\n\n"}, "a\r\nb\r\n\r\n"},
                      ChunkCase{"carriageReturnsOnly", "a\r", {"b\r"}, "a\r\nb\r\n"},
                      ChunkCase{"chinese",
                                "",
                                {QStringLiteral("交换机\r\n")},
                                encodeGb18030(QStringLiteral("交换机\r\n"))}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SwitchLog, NamesAreOneFileNameAndNeverOverwriteALog)
{
    Rig rig;
    rig.load();
    for (int i = 0; i < 2; ++i) {
        // The same name is opened twice on a clock that does not move, so both files get the same
        // time stamp.
        openSwitchLog(rig.session(), QStringLiteral("../sn:1/2"),
                      QStringLiteral("run %1\r\n").arg(i));
        closeSwitchLog(rig.session());
    }
    const QMap<QString, QByteArray> files = logs(rig);
    ASSERT_EQ(files.size(), 2) << QStringList(files.keys()).join(u' ').toStdString();
    // The leading dot, both slashes and the colon become underscores. The second file gets "-2",
    // which sorts first because '-' comes before '.'; the unsuffixed file keeps run 0.
    EXPECT_EQ(files.firstKey(), QStringLiteral("_._sn_1_2-20261213-102030-2.txt"));
    EXPECT_EQ(files.lastKey(), QStringLiteral("_._sn_1_2-20261213-102030.txt"));
    EXPECT_EQ(files.last(), QByteArray("run 0\r\n"));
}

TEST(SwitchLog, ALogThatCannotBeWrittenIsNamedOnceAndTheRunGoesOn)
{
    Rig rig;
    // A plain file named logs stops the logs folder from being created.
    rig.writeFile("/logs", "a file where the folder should be");
    startMacRun(rig, macList(5));
    for (int row = 0; row < 3; ++row)
        programSwitch(rig, row);

    EXPECT_DOUBLE_EQ(rig.session().mac.macna, 3);
    // The run still records all three programmed rows in macnamac.txt, one line each, and shows no
    // dialog.
    EXPECT_EQ(rig.readFile("/macnamac.txt").count('\n'), 3);
    EXPECT_TRUE(rig.dialogs.shown().empty());
    for (int row = 0; row < 3; ++row) {
        // Each switch's failed log path must reach Label1 exactly once in the journal.
        const QString named =
            QStringLiteral("无法写入交换机记录 ") + rig.path("/logs/sn000") + QString::number(row);
        int times = 0;
        for (const QString &line : rig.journal.lines())
            times += line.contains(QStringLiteral("Label1")) && line.contains(named);
        EXPECT_EQ(times, 1) << "switch " << row << "\n";
    }
}

} // namespace
