// The built programs as an operator starts them: the command line of benchterm (help,
// version, exit code 2 for a wrong command line), the program folder it really uses when
// started from a folder or as an installed copy, and the man pages against --help.

#include "support/InstalledLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

namespace
{

const QString kProgram = QStringLiteral(BENCHTERM_PROGRAM);

struct Finished {
    int exitCode = -1;
    QString out, err;
};

// Starts from the test's own environment and forces the offscreen Qt platform, so the program can
// start without a display. It drops BENCHTERM_DIR so that a folder set by whoever runs the tests
// cannot decide where the program keeps its files.
QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("BENCHTERM_DIR"));
    return env;
}

// Waits up to 20 seconds. On a timeout the process is killed and waited for again so no child
// outlives the test, its output is left unread, and exitCode stays -1 with err set to "did not
// end".
Finished run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Finished r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    // After a crash exitCode() has no meaning, so -1 is used instead; a crashed run can then never
    // pass as exit code 0 or 2.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The args may contain @TMP@, which the test replaces by its temporary folder; inOut and inErr are
// searched for as substrings of the whole stream.
struct OptionCase {
    const char *name;
    QStringList args;
    int exitCode;
    QString inOut; // expected in standard output
    QString inErr; // expected in standard error
};

// Each case twice: with the offscreen platform, and with no display at all (neither X,
// Wayland nor offscreen), where the window system would abort if it were started.
class CommandLine : public ::testing::TestWithParam<std::tuple<OptionCase, bool>>
{
};

TEST_P(CommandLine, AnswersAndEndsWithItsExitCode)
{
    // The bool comes from the ::testing::Bool() axis of Combine, so each OptionCase runs twice:
    // once offscreen and once with every display variable removed.
    const auto &[c, withoutDisplay] = GetParam();
    QTemporaryDir dir;
    // The file a-file exists so that --folder @TMP@/a-file names a file rather than a folder,
    // while @TMP@/missing names nothing at all.
    QFile aFile(dir.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(aFile.open(QIODevice::WriteOnly));
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("@TMP@"), dir.path());
    QProcessEnvironment env = offscreen();
    // With QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all removed, Qt has no platform it can
    // open, so a pass shows these options are answered before any window system starts.
    if (withoutDisplay) {
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
    }
    const Finished r = run(kProgram, args, env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(c.inOut)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.toStdString();
    // Every rejected command line (exit code 2) must also point the operator to benchterm --help,
    // in addition to its own message.
    if (c.exitCode == 2) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("benchterm --help"))) << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Combine(
        ::testing::Values(
            OptionCase{"Help", {"--help"}, 0, "--folder <DIR>", ""},
            OptionCase{"ShortHelp", {"-h"}, 0, "BENCHTERM_DIR", ""},
            OptionCase{"Version",
                       {"--version"},
                       0,
                       QStringLiteral("benchterm %1\n").arg(QStringLiteral(BENCHTERM_VERSION)),
                       ""},
            OptionCase{"VersionAfterQtOptions",
                       {"-platform", "offscreen", "-reverse", "--style=fusion", "--version"},
                       0,
                       "benchterm ",
                       ""},
            OptionCase{"UnknownOption", {"--fodler", "@TMP@"}, 2, "", "未知的选项 --fodler"},
            OptionCase{"UnknownShortOption", {"-x"}, 2, "", "未知的选项 -x"},
            OptionCase{"FolderMissing", {"--folder", "@TMP@/missing"}, 2, "", "不存在"},
            OptionCase{"FolderIsAFile", {"--folder", "@TMP@/a-file"}, 2, "", "不是文件夹"},
            OptionCase{"FolderWithoutValue", {"--folder"}, 2, "", "缺少文件夹路径"},
            OptionCase{"ExtraArgument", {"COM1"}, 2, "", "多余的参数 COM1"},
            OptionCase{"ExtraArgumentAfterQtOptions",
                       {"-display", ":99", "COM1"},
                       2,
                       "",
                       "多余的参数 COM1"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<OptionCase, bool>> &i) {
        // Gives names such as UnknownOption and UnknownOptionWithoutADisplay; the suffix is added
        // only for the run without a display.
        return std::string(std::get<0>(i.param).name) +
               (std::get<1>(i.param) ? "WithoutADisplay" : "");
    });

// --guide opens the operator's guide (here the build's, beside the program) with xdg-open
// and starts no window: the same without a display.
TEST(Guide, OpensTheGuideInTheBrowserWithoutAWindow)
{
    if (!QFileInfo::exists(QStringLiteral(BENCHTERM_GUIDE_PAGE)))
        GTEST_SKIP() << "the guide is not built here (BENCHTERM_GUIDE=OFF)";
    QTemporaryDir dir;
    const QString opened = dir.filePath(QStringLiteral("opened"));
    // A fake xdg-open shell script writes its first argument into the file "opened". It is made
    // executable and put first on PATH, so the program starts it instead of the system's xdg-open.
    QFile fake(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" >'%1'\n").arg(opened).toUtf8());
    fake.close();
    fake.setPermissions(fake.permissions() | QFile::ExeOwner);
    QProcessEnvironment env = offscreen();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PATH"), dir.path() + u':' + env.value(QStringLiteral("PATH")));

    const Finished r = run(kProgram, {QStringLiteral("--guide")}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The program's output and the argument xdg-open received are both compared against the
    // canonical path, with links and relative parts resolved.
    const QString page = QFileInfo(QStringLiteral(BENCHTERM_GUIDE_PAGE)).canonicalFilePath();
    EXPECT_TRUE(r.out.contains(page)) << r.out.toStdString();
    // The fake script runs as its own process and may finish after the program has exited, so the
    // test polls for up to 10 seconds.
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(opened) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile got(opened);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << "xdg-open was not started";
    EXPECT_EQ(QString::fromUtf8(got.readAll()), page);
}

// Starts the program, waits until the capture log appears in the expected folder (start-up
// rewrites it), then ends the program.
bool startsWithFilesIn(const QString &program, const QStringList &args,
                       const QProcessEnvironment &env, const QString &folder, QString *log)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Merging the two streams lets the returned log show both standard output and standard error
    // in the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const QString capture = QDir(folder).filePath(QStringLiteral("110.txt"));
    QElapsedTimer t;
    t.start();
    bool found = false;
    // The loop stops when the capture file appears, after 20 seconds, or when the program ends by
    // itself. waitForReadyRead(100) serves as a 100 ms pause between checks.
    while (!found && t.elapsed() < 20000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        found = QFileInfo::exists(capture);
    }
    // The program is killed whether or not the file appeared. Output is read only after it has
    // finished, so the log is complete.
    p.kill();
    p.waitForFinished();
    *log = QString::fromUtf8(p.readAll());
    return found;
}

TEST(ProgramFolderAtStartUp, FolderOptionHoldsTheFiles)
{
    QTemporaryDir dir;
    QString log;
    EXPECT_TRUE(startsWithFilesIn(kProgram, {QStringLiteral("--folder"), dir.path()}, offscreen(),
                                  dir.path(), &log))
        << log.toStdString();
}

// An installed copy (bin beside share/applications/benchterm.desktop) started with no option
// keeps its files in ~/benchterm, which it creates; nothing is written beside it.
TEST(ProgramFolderAtStartUp, InstalledCopyKeepsItsFilesInHome)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(bt::test::makeInstalledLayout(root));
    const QString installed = root.filePath(QStringLiteral("usr/bin/benchterm"));
    // The program is copied into usr/bin of the built layout so that it finds share/applications
    // beside it, the way an installed copy does.
    ASSERT_TRUE(QFile::copy(kProgram, installed));

    QProcessEnvironment env = offscreen();
    // HOME points into the temporary root, so ~/benchterm is created there and the real home
    // folder is left alone.
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    QString log;
    EXPECT_TRUE(startsWithFilesIn(installed, {}, env,
                                  root.filePath(QStringLiteral("home/benchterm")), &log))
        << log.toStdString();
    // Shows that the installed copy wrote no capture log beside its binary.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("usr/bin/110.txt"))));
}

// Hand-written man pages: every option --help lists is described, and the page carries the
// version of the program.
TEST(ManPages, DescribeEveryOptionOfHelp)
{
    const struct {
        QString program;
        QString page;
    } pages[] = {{kProgram, QStringLiteral(BENCHTERM_MAN_DIR "/benchterm.1")},
                 {QStringLiteral(BENCHTERM_SWITCHSIM),
                  QStringLiteral(BENCHTERM_MAN_DIR "/benchterm-switchsim.1")}};
    for (const auto &p : pages) {
        QFile f(p.page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << p.page.toStdString();
        const QString man = QString::fromUtf8(f.readAll());
        // The first line of each page, including the simulator's, must name "benchterm <version>"
        // in quotes.
        EXPECT_TRUE(
            man.section(u'\n', 0, 0)
                .contains(
                    QStringLiteral("\"benchterm %1\"").arg(QStringLiteral(BENCHTERM_VERSION))))
            << p.page.toStdString();

        const Finished help = run(p.program, {QStringLiteral("--help")}, offscreen());
        ASSERT_EQ(help.exitCode, 0) << p.program.toStdString();
        std::set<QString> options;
        // Takes long options from lines that begin with spaces and may have a short form first.
        // For example, "  -h, --help" captures --help. The set drops options listed twice.
        static const QRegularExpression option(QStringLiteral("^ +(?:-\\w, )?(--[\\w-]+)"),
                                               QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : option.globalMatch(help.out))
            options.insert(m.captured(1));
        // Requiring at least three options catches a pattern that matches nothing, which would let
        // the check loop pass without testing anything.
        EXPECT_GE(options.size(), 3u) << help.out.toStdString();
        for (const QString &o : options) {
            QString escaped = o;
            // Man page source writes a hyphen as \-, so --folder is searched for as \-\-folder.
            escaped.replace(u'-', QStringLiteral("\\-"));
            EXPECT_TRUE(man.contains(escaped))
                << p.page.toStdString() << " does not describe " << o.toStdString();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication gets the full argv and lives for the whole run. InitGoogleTest then
    // removes its own flags.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
