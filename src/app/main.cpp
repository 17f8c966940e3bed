// benchterm: the serial console terminal of the switch preparation bench.

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryConfig.h"
#include "platform/TextCodec.h"
#include "platform/postgres/PgMacRegistry.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace
{

int finish(const bt::CommandLine &c)
{
    std::fputs(c.output.toLocal8Bit().constData(), stdout);
    std::fputs(c.error.toLocal8Bit().constData(), stderr);
    return c.exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("benchterm"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BENCHTERM_VERSION));

    // --help and --version need no display: they are answered before the window system is
    // started. Anything else waits until Qt has taken its own options (-platform …).
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (const bt::CommandLine early = bt::parseCommandLine(raw); early.exitCode == 0)
        return finish(early);

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("benchterm"));
    const bt::CommandLine options = bt::parseCommandLine(QCoreApplication::arguments());
    if (options.exitCode >= 0)
        return finish(options);

    // Without GB18030 the serial line and every file would be garbled: refuse clearly.
    if (const QString missing = bt::missingCodecMessage(); !missing.isEmpty()) {
        std::fputs((missing + u'\n').toLocal8Bit().constData(), stderr);
        QMessageBox::critical(nullptr, QStringLiteral("benchterm"), missing);
        return 1;
    }

    const bt::ProgramFolder folder = bt::programFolder(options.folder);
    bt::DiskFiles files(folder.path);
    bt::MainWindowOptions windowOptions;
    windowOptions.files = &files;
    // The factory's MAC registry, when benchterm.ini or the environment names one. It is
    // first asked when MAC programming starts, so a server that is down never delays the
    // window.
    const bt::RegistryConfig registryConfig =
        bt::readRegistryConfig(files.path(QStringLiteral("/benchterm.ini")));
    std::unique_ptr<bt::PgMacRegistry> registry;
    if (registryConfig.configured) {
        registry = std::make_unique<bt::PgMacRegistry>(registryConfig);
        windowOptions.registry = registry.get();
    }
    bt::MainWindow window(windowOptions);
    window.load();
    // Where the files are, said once, when it is not beside the program; and the registry.
    QStringList notes;
    notes << bt::programFolderNote(folder);
    if (registry)
        notes << QStringLiteral("MAC地址注册库：%1（本工位：%2）")
                     .arg(registry->where(), registry->bench());
    notes.removeAll(QString());
    if (!notes.isEmpty()) {
        bt::Label &label1 = window.form().Label1;
        if (!label1.caption().isEmpty())
            notes.prepend(label1.caption());
        label1.setCaption(notes.join(QStringLiteral("\r\n")));
    }
    return app.exec();
}
