// benchterm-switchsim: one simulated network switch behind a pseudo-terminal, for rehearsing
// the bench jobs and for end-to-end tests. The first line on standard output is the device
// path to open as the serial port. With --replay it plays a recorded console log instead.

#include "PtyDriver.h"
#include "ReplayModel.h"
#include "SwitchModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace switchsim;

namespace
{

// An absent option leaves `value` at its default. Text that is not a whole number, or is below
// `minimum` (for example --break-ms -5), is reported and returns false.
bool readInt(const QCommandLineParser &parser, const QString &name, int minimum, int &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v < minimum) {
        std::fprintf(stderr, "benchterm-switchsim: --%s wants a whole number of at least %d\n",
                     qPrintable(name), minimum);
        return false;
    }
    value = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("benchterm-switchsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated network switch on a pseudo-terminal. Prints the device path first.\n"
        "Power cycle: SIGUSR1 or the word power on standard input."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("link"), QStringLiteral("Make a symlink to the device."),
         QStringLiteral("path")},
        {QStringLiteral("version"), QStringLiteral("Software version in the banner."),
         QStringLiteral("text")},
        {QStringLiteral("break-ms"), QStringLiteral("Wait for Ctrl+B (default 3000)."),
         QStringLiteral("ms")},
        {QStringLiteral("restart-ms"),
         QStringLiteral("Power-on after the BIOS upgrade, or where a replayed switch was "
                        "power-cycled (default 0: wait for a power cycle)."),
         QStringLiteral("ms")},
        {QStringLiteral("mac-confirm"), QStringLiteral("ok: answer a MAC command with OK."),
         QStringLiteral("form")},
        {QStringLiteral("serials"), QStringLiteral("Serial numbers of the run, one a line."),
         QStringLiteral("file")},
        {QStringLiteral("serial"), QStringLiteral("Serial number of the first switch."),
         QStringLiteral("sn")},
        {QStringLiteral("next-ms"),
         QStringLiteral("Become the next switch this long after a MAC was written."),
         QStringLiteral("ms")},
        {QStringLiteral("record"), QStringLiteral("Append serial TAB MAC for each MAC written."),
         QStringLiteral("file")},
        {QStringLiteral("speed-bps"), QStringLiteral("Throttle output to this baud rate."),
         QStringLiteral("bps")},
        {QStringLiteral("config-idle-ms"),
         QStringLiteral("[OK] after this pause in configuration (default 2000; 0: on end only)."),
         QStringLiteral("ms")},
        {QStringLiteral("replay"),
         QStringLiteral("Play this recorded console log as the switch (off until powered on; "
                        "each power-on plays it from the start)."),
         QStringLiteral("log")},
        {QStringLiteral("line-ms"),
         QStringLiteral("Replay: one log line this often where the log has no time stamps "
                        "(default 20)."),
         QStringLiteral("ms")},
        {QStringLiteral("wait-ms"),
         QStringLiteral("Replay: how long to wait for what the terminal sent (default 30000)."),
         QStringLiteral("ms")},
        {QStringLiteral("max-pause-ms"),
         QStringLiteral("Replay: the longest pause taken from time stamps (default 30000)."),
         QStringLiteral("ms")},
        {QStringLiteral("result"),
         QStringLiteral("Replay: the result file (default: beside the log, .replay.txt)."),
         QStringLiteral("file")},
        {QStringLiteral("prompt"),
         QStringLiteral("Replay: one more prompt (a regular expression matched at the start "
                        "of a line); may be repeated."),
         QStringLiteral("regex")},
    });
    // The parser handles --help and unknown options itself, before any value is read.
    parser.process(app);

    SwitchConfig config;
    DriverOptions options;
    // These are read in both modes. next-ms stays at -1, meaning never, unless it is given, and
    // then it must be 0 or more.
    if (!readInt(parser, QStringLiteral("break-ms"), 0, config.breakMs) ||
        !readInt(parser, QStringLiteral("restart-ms"), 0, config.restartMs) ||
        !readInt(parser, QStringLiteral("next-ms"), 0, config.nextMs) ||
        !readInt(parser, QStringLiteral("config-idle-ms"), 0, config.configIdleMs) ||
        !readInt(parser, QStringLiteral("speed-bps"), 0, options.speedBps))
        return 2;
    if (parser.isSet(QStringLiteral("version")))
        config.version = parser.value(QStringLiteral("version")).toUtf8();
    if (parser.isSet(QStringLiteral("mac-confirm"))) {
        if (parser.value(QStringLiteral("mac-confirm")) != QLatin1String("ok")) {
            std::fprintf(stderr, "benchterm-switchsim: --mac-confirm knows only ok\n");
            return 2;
        }
        config.macConfirmOk = true;
    }
    // --serials takes precedence over --serial. Lines are trimmed, so CR LF files work, and blank
    // lines are skipped.
    if (parser.isSet(QStringLiteral("serials"))) {
        QFile file(parser.value(QStringLiteral("serials")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "benchterm-switchsim: cannot read %s\n",
                         qPrintable(file.fileName()));
            return 2;
        }
        config.serials.clear();
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                config.serials.append(line.trimmed());
        }
        if (config.serials.isEmpty()) {
            std::fprintf(stderr, "benchterm-switchsim: %s holds no serial number\n",
                         qPrintable(file.fileName()));
            return 2;
        }
        // Only a list from the file makes the run stop after its last serial. A single --serial
        // counts up without end.
        config.serialsFromList = true;
    } else if (parser.isSet(QStringLiteral("serial"))) {
        config.serials = {parser.value(QStringLiteral("serial")).toUtf8()};
    }
    // Both paths are empty strings when their options are not given.
    options.linkPath = parser.value(QStringLiteral("link"));
    options.recordPath = parser.value(QStringLiteral("record"));

    std::unique_ptr<ConsoleModel> model;
    if (parser.isSet(QStringLiteral("replay"))) {
        ReplayConfig replay;
        // The replay shares next-ms and restart-ms with the switch model. Its own options are
        // checked only in this mode, and wait-ms must be at least 1.
        replay.nextMs = config.nextMs;
        replay.restartMs = config.restartMs;
        if (!readInt(parser, QStringLiteral("line-ms"), 0, replay.lineMs) ||
            !readInt(parser, QStringLiteral("wait-ms"), 1, replay.waitMs) ||
            !readInt(parser, QStringLiteral("max-pause-ms"), 0, replay.maxPauseMs))
            return 2;
        const QString path = parser.value(QStringLiteral("replay"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "benchterm-switchsim: cannot read %s\n", qPrintable(path));
            return 2;
        }
        QList<QRegularExpression> prompts;
        // Every --prompt is compiled and checked before the log is parsed; the first invalid one
        // ends the program with its error text.
        for (const QString &p : parser.values(QStringLiteral("prompt"))) {
            QRegularExpression re(p);
            if (!re.isValid()) {
                std::fprintf(stderr, "benchterm-switchsim: --prompt %s: %s\n", qPrintable(p),
                             qPrintable(re.errorString()));
                return 2;
            }
            prompts.append(re);
        }
        const ReplayLog log = parseReplayLog(file.readAll(), prompts);
        // A log that yields no steps is rejected here, before the pseudo-terminal is opened.
        if (log.steps.isEmpty()) {
            std::fprintf(stderr, "benchterm-switchsim: %s holds no text to replay\n",
                         qPrintable(path));
            return 2;
        }
        const QFileInfo info(path);
        replay.logName = info.fileName();
        // The default name drops only the last suffix, so "run.log" becomes "run.replay.txt" and
        // "a.b.log" becomes "a.b.replay.txt", in the log's directory.
        options.resultPath =
            parser.isSet(QStringLiteral("result"))
                ? parser.value(QStringLiteral("result"))
                : info.dir().filePath(info.completeBaseName() + QStringLiteral(".replay.txt"));
        // The replay stays off until the first power cycle.
        options.powerOnAtStart = false;
        model = std::make_unique<ReplayModel>(log, replay);
    } else {
        model = std::make_unique<SwitchModel>(config);
    }

    // The driver takes ownership of the model.
    PtyDriver driver(std::move(model), options);
    driver.watchSignals();
    if (!driver.start()) {
        std::fprintf(stderr, "benchterm-switchsim: %s\n", qPrintable(driver.error()));
        return 1;
    }
    // The device path is the first line of standard output and is flushed at once, so a process
    // reading through a pipe sees it before the event loop starts.
    std::printf("%s\n", qPrintable(driver.devicePath()));
    std::fflush(stdout);
    driver.watchStdin();
    const int status = app.exec();
    // finish runs after the event loop has returned, before the exit status is passed on.
    driver.finish();
    return status;
}
