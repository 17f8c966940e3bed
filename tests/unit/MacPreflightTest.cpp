// The pre-flight at Esc: a list whose rows left in the run hold a malformed, repeated or
// already reported address, or a repeated or empty serial number, is refused with the
// row numbers at fault (the lines of the list file, as an editor numbers them); MAC
// programming stays off and nothing reaches the switch.

#include "automation/MacPreflight.h"
#include "automation/MacProgramming.h"
#include "fakes/Rig.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace bt;
using namespace bt::fake;

namespace
{

QString address(int row)
{
    return QStringLiteral("00-1A-2B-3C-4D-%1").arg(row, 2, 16, QChar(u'0')).toUpper();
}

// A header line, then rows "SN<i> TAB address(i) TAB port", with some rows replaced: row i
// is on line i + 2 of the file, the number the operator reads.
QByteArray listOf(int rows, const std::map<int, QString> &replaced = {})
{
    QString out = QStringLiteral("序列号\tMAC地址\t端口\r\n");
    for (int i = 0; i < rows; ++i) {
        const auto it = replaced.find(i);
        out += it != replaced.end()
                   ? it->second
                   : QStringLiteral("SN%1\t%2\tport").arg(i, 4, 10, QChar(u'0')).arg(address(i));
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QString rowWith(int serial, const QString &address)
{
    return QStringLiteral("SN%1\t%2\tport").arg(serial, 4, 10, QChar(u'0')).arg(address);
}

// Start-up on the files written, the port open, machine control and Esc.
Session &startWithEsc(Rig &rig)
{
    rig.load();
    rig.openPort();
    Session &f = rig.session();
    f.mode.ctrlb = true;
    int key = key::Escape;
    macSwitch(f, key);
    return f;
}

struct PreflightCase {
    const char *name;
    QByteArray list;
    QByteArray report;     // "/macnamac.txt"; none when empty
    const char *macna;     // "/macna.txt"
    QStringList mentioned; // each is in the message
    QStringList absent;    // none is in the message
};

class MacPreflightRefusals : public ::testing::TestWithParam<PreflightCase>
{
};

TEST_P(MacPreflightRefusals, RefusesTheRunWithTheRowsAtFault)
{
    const PreflightCase &c = GetParam();
    Rig rig;
    rig.writeFile("\\MACautro.txt", c.list);
    rig.writeFile("/macna.txt", c.macna);
    if (!c.report.isEmpty())
        rig.writeFile("/macnamac.txt", c.report);
    Session &f = startWithEsc(rig);

    EXPECT_FALSE(f.mac.ctrlc);
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    const QString told = rig.dialogs.shown()[0].text;
    EXPECT_EQ(rig.label1.caption(), told);
    EXPECT_TRUE(told.contains(rig.path("/MACautro.txt"))) << told.toStdString();
    for (const QString &m : c.mentioned)
        EXPECT_TRUE(told.contains(m)) << "missing: " << m.toStdString() << "\n"
                                      << told.toStdString();
    for (const QString &a : c.absent)
        EXPECT_FALSE(told.contains(a)) << "present: " << a.toStdString() << "\n"
                                       << told.toStdString();

    // The switch on the line boots to its boot loader: it gets nothing.
    rig.port.receive(QStringLiteral("BIOS BOOTING[Ctrl+B Enter BIOS]...\r\n\r\n[Boot]: "));
    for (const PortWrite &w : rig.port.writes())
        EXPECT_FALSE(w.text.startsWith(QStringLiteral("m ")));
    // The lock went with the refusal: a corrected list starts at once.
    rig.writeFile("\\MACautro.txt", listOf(40));
    QFile::remove(rig.path("/macnamac.txt"));
    int key = key::Escape;
    macSwitch(f, key);
    EXPECT_TRUE(f.mac.ctrlc);
}

const QString kFormat = QStringLiteral("MAC地址格式不对");

std::map<int, QString> manyBadRows()
{
    std::map<int, QString> rows;
    for (int i = 3; i < 18; ++i)
        rows[i] = rowWith(i, QStringLiteral("00-1a-2b"));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MacPreflightRefusals,
    ::testing::Values(
        PreflightCase{"addressTooShort",
                      listOf(5, {{2, rowWith(2, QStringLiteral("00-1a-2b-3c-4d-0"))}}),
                      {},
                      "0",
                      {QStringLiteral("第 4 行"), kFormat, QStringLiteral("sn0002")},
                      {QStringLiteral("第 3 行"), QStringLiteral("第 5 行")}},
        PreflightCase{"addressWithMore",
                      listOf(5, {{3, rowWith(3, QStringLiteral("00-1a-2b-3c-4d-03 x"))}}),
                      {},
                      "0",
                      {QStringLiteral("第 5 行"), kFormat},
                      {QStringLiteral("第 4 行")}},
        PreflightCase{"addressNotHexadecimal",
                      listOf(5, {{1, rowWith(1, QStringLiteral("00-1a-2b-3c-4d-0g"))}}),
                      {},
                      "0",
                      {QStringLiteral("第 3 行"), kFormat},
                      {}},
        PreflightCase{"controlCharacterAsSeparator",
                      listOf(5, {{4, rowWith(4, QStringLiteral("00\x01"
                                                               "1a-2b-3c-4d-04"))}}),
                      {},
                      "0",
                      {QStringLiteral("第 6 行"), kFormat},
                      {}},
        PreflightCase{"noAddress",
                      listOf(5, {{2, QStringLiteral("SN0002")}}),
                      {},
                      "0",
                      {QStringLiteral("第 4 行"), QStringLiteral("没有MAC地址")},
                      {}},
        // The same six pairs with other separators are the same address; both rows are
        // named, each with the other.
        PreflightCase{"addressTwiceInTheList",
                      listOf(6, {{4, rowWith(4, QStringLiteral("00:1a:2b:3c:4d:01"))}}),
                      {},
                      "0",
                      {QStringLiteral("第 3 行"), QStringLiteral("第 6 行"),
                       QStringLiteral("MAC地址与第 3 行相同"),
                       QStringLiteral("MAC地址与第 6 行相同")},
                      {QStringLiteral("不会再次发送")}},
        // A row already programmed repeats the address of a row to come.
        PreflightCase{"addressOfAnEarlierRow",
                      listOf(6, {{5, rowWith(5, address(0))}}),
                      {},
                      "2",
                      {QStringLiteral("第 7 行"), QStringLiteral("MAC地址与第 2 行相同")},
                      {QStringLiteral("第 2 行  ")}},
        PreflightCase{"addressInTheReport",
                      listOf(5),
                      "sn7777\t00-1a-2b-3c-4d-03\r\n",
                      "0",
                      {QStringLiteral("第 5 行"), QStringLiteral("已写入过"),
                       QStringLiteral("sn7777"), QStringLiteral("macnamac.txt"),
                       QStringLiteral("不会再次发送")},
                      {QStringLiteral("第 4 行")}},
        PreflightCase{"serialTwice",
                      listOf(5, {{3, rowWith(1, address(3))}}),
                      {},
                      "0",
                      {QStringLiteral("第 3 行"), QStringLiteral("第 5 行"),
                       QStringLiteral("序列号与第 3 行相同")},
                      {}},
        PreflightCase{
            "serialEmpty",
            listOf(5, {{2, QStringLiteral("\t") + address(2) + QStringLiteral("\tport")}}),
            {},
            "0",
            {QStringLiteral("第 4 行"), QStringLiteral("没有序列号")},
            {}},
        PreflightCase{"serialBlank",
                      listOf(5, {{2, QStringLiteral("   \t") + address(2)}}),
                      {},
                      "0",
                      {QStringLiteral("第 4 行"), QStringLiteral("没有序列号")},
                      {}},
        // Fifteen bad rows: ten are named, the other five counted.
        PreflightCase{
            "tenNamedThenCounted",
            listOf(20, manyBadRows()),
            {},
            "0",
            {QStringLiteral("第 5 行"), QStringLiteral("第 14 行"), QStringLiteral("另有 5 行")},
            {QStringLiteral("第 15 行")}},
        PreflightCase{"noRowLeft", listOf(3), {}, "3", {QStringLiteral("没有要写入的行")}, {}},
        // Lines that hold no address (a blank line, a note) still count, as in an editor;
        // so do line ends of any form.
        PreflightCase{"rowsAreNamedByTheirLineInTheFile",
                      QStringLiteral("序列号\tMAC地址\r\n\r\nSN0000\t00-1a-2b-3c-4d-00\r\n"
                                     "备注：第二批\r\nSN0001\t00-1a-2b\r\n")
                          .toUtf8(),
                      {},
                      "0",
                      {QStringLiteral("第 5 行  序列号“sn0001”")},
                      {QStringLiteral("第 2 行  ")}},
        PreflightCase{"rowsAreNamedByTheirLineWithLfLineEnds",
                      QStringLiteral("序列号\tMAC地址\n\nSN0000\t00-1a-2b-3c-4d-00\n"
                                     "备注：第二批\rSN0001\t00-1a-2b\n")
                          .toUtf8(),
                      {},
                      "0",
                      {QStringLiteral("第 5 行  序列号“sn0001”")},
                      {QStringLiteral("第 2 行  ")}}),
    [](const auto &row) { return std::string(row.param.name); });

// Only the rows left in the run are checked: a bad row already behind the counter, or a
// report that records other addresses, does not stop it.
TEST(MacPreflight, RowsBehindTheCounterAndOtherReportedAddressesPass)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt",
                  listOf(6, {{1, rowWith(1, QStringLiteral("bad"))}, {2, rowWith(0, address(2))}}));
    rig.writeFile("/macna.txt", "3\r\n");
    rig.writeFile("/macnamac.txt", "sn0000\t00-1a-2b-3c-4d-00\r\nsn0001\t00-1a-2b-3c-4d-01\r\n");
    Session &f = startWithEsc(rig);

    EXPECT_TRUE(f.mac.ctrlc);
    EXPECT_TRUE(rig.dialogs.shown().empty());
    EXPECT_EQ(rig.label1.caption(),
              QStringLiteral("MAC开始导入升级！本次还有 3 行要写入（第 5 行至第 7 行）。"));
}

TEST(MacPreflight, AnUnreadableReportRefusesTheRun)
{
    Rig rig;
    rig.writeFile("\\MACautro.txt", listOf(3));
    ASSERT_TRUE(QDir().mkpath(rig.path("/macnamac.txt")));
    Session &f = startWithEsc(rig);

    EXPECT_FALSE(f.mac.ctrlc);
    ASSERT_EQ(rig.dialogs.shown().size(), 1u);
    EXPECT_TRUE(rig.dialogs.shown()[0].text.contains(rig.path("/macnamac.txt")));
}

struct PairsCase {
    const char *name;
    QString address;
    QString pairs;
};

class MacAddressForm : public ::testing::TestWithParam<PairsCase>
{
};

TEST_P(MacAddressForm, SixPairsWithOneSeparatorEach)
{
    EXPECT_EQ(macPairs(GetParam().address), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MacAddressForm,
    ::testing::Values(
        PairsCase{"hyphens", QStringLiteral("00-1a-2b-3c-4d-5e"), QStringLiteral("001a2b3c4d5e")},
        PairsCase{"colonsUpperCase", QStringLiteral("00:1A:2B:3C:4D:5E"),
                  QStringLiteral("001a2b3c4d5e")},
        PairsCase{"mixedSeparators", QStringLiteral("00.1a-2b 3c:4d_5e"),
                  QStringLiteral("001a2b3c4d5e")},
        PairsCase{"sixteenCharacters", QStringLiteral("00-1a-2b-3c-4d-5"), QString()},
        PairsCase{"eighteenCharacters", QStringLiteral("00-1a-2b-3c-4d-5e-"), QString()},
        PairsCase{"lineFeedSeparator", QStringLiteral("00\n1a-2b-3c-4d-5e"), QString()},
        PairsCase{"fullWidthDigit", QStringLiteral("００-1a-2b-3c-4d-5e"), QString()}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
