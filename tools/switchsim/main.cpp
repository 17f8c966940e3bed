// benchterm-switchsim: one simulated network switch behind a pseudo-terminal, for rehearsing
// the bench jobs and for end-to-end tests. The first line on standard output is the device
// path to open as the serial port.

#include "PtyDriver.h"
#include "SwitchModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace switchsim;

namespace
{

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
         QStringLiteral("Power-on after the BIOS upgrade (default 0: wait for a power cycle)."),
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
    });
    parser.process(app);

    SwitchConfig config;
    DriverOptions options;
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
        config.serialsFromList = true;
    } else if (parser.isSet(QStringLiteral("serial"))) {
        config.serials = {parser.value(QStringLiteral("serial")).toUtf8()};
    }
    options.linkPath = parser.value(QStringLiteral("link"));
    options.recordPath = parser.value(QStringLiteral("record"));

    PtyDriver driver(config, options);
    driver.watchSignals();
    if (!driver.start()) {
        std::fprintf(stderr, "benchterm-switchsim: %s\n", qPrintable(driver.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(driver.devicePath()));
    std::fflush(stdout);
    driver.watchStdin();
    return app.exec();
}
