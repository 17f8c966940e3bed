// The guide's message table against the source: the scanner finds every literal an operator
// reads (joined across lines, escapes decoded) and nothing in comments; a message the guide
// does not explain, a row for a message that is gone, and a table out of order each fail the
// check; an update keeps the explanations and marks new rows to be written.

#include "MessageScan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace guide;

namespace
{

QStringList texts(const QString &source)
{
    QStringList out;
    for (const SourceText &t : stringLiterals(source, QStringLiteral("a.cpp")))
        out << t.text;
    return out;
}

TEST(MessageScan, LiteralsAsTheCompilerJoinsAndDecodesThem)
{
    struct Case {
        const char *name;
        const char *source;
        QStringList want;
    };
    const Case cases[] = {
        {"adjacent across lines",
         "f(QStringLiteral(\"甲%1\"\n    \"乙\\r\\n丙\").arg(x));",
         {QStringLiteral("甲%1乙\r\n丙")}},
        {"comments between joined parts",
         "x = \"甲\" // 注释\n /* \"不是\" */ \"乙\";",
         {QStringLiteral("甲乙")}},
        {"comments alone", "// \"行注释\"\n/* \"块注释\" */ int a;", {}},
        {"escaped quote and backslash", "s = u\"说\\\"好\\\\\";", {QStringLiteral("说\"好\\")}},
        {"a character literal with a quote", "if (c == '\"') s = \"引\";", {QStringLiteral("引")}},
        {"raw string", "s = R\"x(原\"样)x\";", {QStringLiteral("原\"样")}},
        {"separate literals",
         "a(\"一\"); b(\"二\");",
         {QStringLiteral("一"), QStringLiteral("二")}},
        {"an identifier ending in R or u is no prefix",
         "fooR\"甲\"; bu\"乙\";",
         {QStringLiteral("甲"), QStringLiteral("乙")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(QString::fromUtf8(c.source)), c.want);
    }
}

TEST(MessageScan, LineOfTheFirstPart)
{
    const QList<SourceText> found = stringLiterals(
        QStringLiteral("int a;\n\n  x(\"甲\"\n \"乙\");\n\"丙\";"), QStringLiteral("f"));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].line, 5);
}

TEST(MessageScan, OnlyChineseTextsLessTheExclusionsOnceEach)
{
    QMap<QString, QString> files;
    files.insert(
        QStringLiteral("app/MainWindow.cpp"),
        QStringLiteral("f(\"微软雅黑\"); g(\"Orvella\"); h(\"串口已断开\"); i(\"串口已断开\");"));
    QStringList unused;
    const QList<SourceText> m = operatorMessages(files, &unused);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].text, QStringLiteral("串口已断开"));
    EXPECT_TRUE(unused.contains(QStringLiteral("宋体")));
    EXPECT_FALSE(unused.contains(QStringLiteral("微软雅黑")));
}

TEST(MessageScan, TableCellsShowWhatTheOperatorReads)
{
    EXPECT_EQ(tableCell(QStringLiteral("无法打开串口 %1（设备 %2）：%3。\r\n请改正")),
              QStringLiteral("“无法打开串口 …（设备 …）：…。<br>请改正”"));
    EXPECT_EQ(tableCell(QStringLiteral("文本文件*.txt|*.txt")),
              QStringLiteral("“文本文件\\*.txt\\|\\*.txt”"));
    EXPECT_EQ(tableCell(QStringLiteral("序列号\t地址 <x>")),
              QStringLiteral("“序列号⇥地址 &lt;x&gt;”"));
}

QString guideWith(const QString &rows)
{
    return QStringLiteral("# 手册\n\n") + kBegin +
           QStringLiteral("\n\n| 消息 | 出处 | 含义和处理 |\n|---|---|---|\n") + rows + u'\n' +
           kEnd + QStringLiteral("\n\n## 其他\n");
}

TEST(MessageScan, TheTableFollowsTheSource)
{
    QMap<QString, QString> files;
    files.insert(QStringLiteral("session/Form1.cpp"),
                 QStringLiteral("a(\"串口已断开：%1。\"); b(\"串口已重新连接\");"));
    const QList<SourceText> messages = operatorMessages(files);

    // Both explained, in the source's order: nothing to do.
    const QString good = guideWith(QStringLiteral("| “串口已断开：…。” | 串口 | 检查串口线。 |\n"
                                                  "| “串口已重新连接” | 串口 | 继续工作。 |\n"));
    TableResult r = rebuildTable(good, messages);
    EXPECT_TRUE(r.missing.isEmpty());
    EXPECT_TRUE(r.stale.isEmpty());
    EXPECT_EQ(r.guide, good);

    // A new message in the code: it has no explanation; the update keeps the others and marks
    // the new row.
    files[QStringLiteral("session/Form1.cpp")] += QStringLiteral(" c(\"新的消息\");");
    r = rebuildTable(good, operatorMessages(files));
    ASSERT_EQ(r.missing.size(), 1);
    EXPECT_TRUE(r.missing[0].contains(QStringLiteral("新的消息")));
    EXPECT_TRUE(r.guide.contains(QStringLiteral("| “新的消息” | 串口 | （待补充） |")));
    EXPECT_TRUE(r.guide.contains(QStringLiteral("| “串口已重新连接” | 串口 | 继续工作。 |")));
    EXPECT_TRUE(r.guide.endsWith(kEnd + QStringLiteral("\n\n## 其他\n")));

    // A message gone from the code: its row is stale.
    r = rebuildTable(good, operatorMessages({{QStringLiteral("session/Form1.cpp"),
                                              QStringLiteral("a(\"串口已断开：%1。\");")}}));
    EXPECT_EQ(r.stale, QStringList{QStringLiteral("“串口已重新连接”")});

    // Rows out of order are put back in the source's order.
    const QString swapped =
        guideWith(QStringLiteral("| “串口已重新连接” | 串口 | 继续工作。 |\n"
                                 "| “串口已断开：…。” | 串口 | 检查串口线。 |\n"));
    r = rebuildTable(swapped, messages);
    EXPECT_TRUE(r.missing.isEmpty());
    EXPECT_EQ(r.guide, good);
}

// The program itself: a message added to a source file without its row fails the check.
TEST(MessageScan, TheToolFailsOnAMessageWithoutItsRow)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/session"));
    QFile code(src + QStringLiteral("/session/Form1.cpp"));
    ASSERT_TRUE(code.open(QIODevice::WriteOnly));
    code.write("a(QStringLiteral(\"串口已断开\"));\nb(QStringLiteral(\"没有解释的消息\"));\n");
    code.close();
    const QString guidePath = dir.filePath(QStringLiteral("guide.md"));
    QFile guide(guidePath);
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write(guideWith(QStringLiteral("| “串口已断开” | 串口 | 检查串口线。 |\n")).toUtf8());
    guide.close();

    QProcess p;
    p.start(QStringLiteral(MESSAGES_PROGRAM), {src, guidePath});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("session/Form1.cpp:2: 没有解释的消息")))
        << err.toStdString();
}

} // namespace
