/*
 * Turns the program's argument list into a CommandLine result: an exit code with text to print for
 * help, version or a refusal, or else a request to open the guide or to use a given program
 * folder. withoutWindowSystemOptions removes Qt's own window-system options, leaving only the
 * program's options and any it does not know. parseCommandLine tests help, then version, then
 * stray arguments, then guide and folder, and the first case that applies decides the result.
 * Every refusal goes through refused and gets exit code 2.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace bt
{

namespace
{

// Builds each refusal: exit code 2 and a message that gives the reason and points to benchterm
// --help.
CommandLine refused(const QString &why)
{
    CommandLine c;
    c.exitCode = 2;
    c.error = QStringLiteral("benchterm：%1\n可用的选项见 benchterm --help。\n").arg(why);
    return c;
}

} // namespace

// Argument 0, anything not starting with a dash, and "--" itself are always kept; for example
// {"benchterm", "-platform", "xcb", "--folder", "/x"} becomes {"benchterm", "--folder", "/x"}.
QStringList withoutWindowSystemOptions(const QStringList &arguments)
{
    // Qt's own options (QGuiApplication, QApplication and the X11 platform), with one dash or
    // two, and those that take the next argument as their value.
    static const QStringList withValue = {QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("session"),
                                          QStringLiteral("display"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("title"),
                                          QStringLiteral("icon"),
                                          QStringLiteral("name"),
                                          QStringLiteral("visual"),
                                          QStringLiteral("ncols"),
                                          QStringLiteral("cmap"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet")};
    static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("testability"),
                                      QStringLiteral("nograb"),  QStringLiteral("dograb"),
                                      QStringLiteral("sync"),    QStringLiteral("widgetcount")};
    static const QStringList attached = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                         QStringLiteral("qmljsdebugger=")};
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (i == 0 || !a.startsWith(u'-') || a == QLatin1String("--")) {
            out << a;
            continue;
        }
        // Strips one or two dashes, so "-style" and "--style" both give "style", while
        // "-style=fusion" gives "style=fusion", which only the attached prefixes below catch.
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        // Drops the option together with its value; when such an option is the last argument there
        // is no value to skip, so it is kept unless a later check matches.
        if (withValue.contains(name) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        // Flags stand alone, and attached options carry their value after "=", so only the
        // argument itself is dropped.
        if (flags.contains(name) ||
            std::any_of(attached.begin(), attached.end(),
                        [&](const QString &p) { return name.startsWith(p); }))
            continue;
        out << a;
    }
    return out;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "交换机准备台的串口控制台终端。\n"
        "\n"
        "程序文件夹（脚本、MAC 列表、记录文件和 benchterm.ini 所在的文件夹）依次取：\n"
        "  --folder 指定的文件夹；环境变量 BENCHTERM_DIR；程序所在的文件夹（可写且不是\n"
        "  安装目录时）；否则 ~/benchterm（不存在时自动创建）。\n"
        "串口 COM<N> 依次取：环境变量 BENCHTERM_COM<N>；benchterm.ini 的 [ports] 中的\n"
        "  COM<N>=/dev/serial/by-id/…；/dev/ttyUSB<N-1>、/dev/ttyACM<N-1>、/dev/ttyS<N-1>\n"
        "  中第一个存在的。\n"
        "MAC地址注册库（可选）：环境变量 BENCHTERM_REGISTRY 或 benchterm.ini 的\n"
        "  [registry] url=（PostgreSQL 连接串，不含密码，密码写在 ~/.pgpass）；工位名取\n"
        "  环境变量 BENCHTERM_BENCH、[registry] bench= 或主机名。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助后退出。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本号后退出。"));
    const QCommandLineOption guide(QStringLiteral("guide"),
                                   QStringLiteral("在网页浏览器中打开操作手册后退出。"));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("程序文件夹（必须已经存在）。"),
                                    QStringLiteral("DIR"));
    parser.addOptions({help, version, guide, folder});

    // Parsing stops at the first problem, and only the first unknown option is named.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // A one-letter name gets one dash and a longer one gets two, so "x" shows as "-x" and
        // "dir" as "--dir".
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            return refused(
                QStringLiteral("未知的选项 %1%2。")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        // The only other parse error is an option without its value: --folder is the only
        // option that takes one.
        return refused(QStringLiteral("选项 --folder 后面缺少文件夹路径。"));
    }

    CommandLine c;
    // Help is tested first, so it wins even over unknown positional arguments or a missing folder.
    if (parser.isSet(help)) {
        c.exitCode = 0;
        c.output = parser.helpText();
        // Before the application object exists Qt cannot name the program in the usage line.
        c.output.replace(QLatin1String("<executable_name>"),
                         QFileInfo(arguments.value(0)).fileName());
        return c;
    }
    if (parser.isSet(version)) {
        c.exitCode = 0;
        c.output = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                 QCoreApplication::applicationVersion());
        return c;
    }
    // Tested after help and version, so "benchterm --version extra" still prints the version,
    // while "benchterm --guide extra" is refused.
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("多余的参数 %1。").arg(parser.positionalArguments().first()));
    // The guide request returns before the folder is checked, so a bad --folder value is not
    // reported with --guide.
    if (parser.isSet(guide)) {
        c.guide = true;
        return c;
    }
    if (parser.isSet(folder)) {
        const QFileInfo dir(parser.value(folder));
        // An empty value such as --folder= is refused with the same message as a folder that does
        // not exist.
        if (parser.value(folder).isEmpty() || !dir.exists())
            return refused(
                QStringLiteral("程序文件夹“%1”不存在，请先创建它。").arg(parser.value(folder)));
        if (!dir.isDir())
            return refused(QStringLiteral("“%1”不是文件夹。").arg(parser.value(folder)));
        // Keeps the absolute path, so a relative value such as "." is resolved against the current
        // working directory.
        c.folder = dir.absoluteFilePath();
    }
    return c;
}

} // namespace bt
