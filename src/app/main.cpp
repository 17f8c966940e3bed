// benchterm: the serial console terminal of the switch preparation bench.

#include "app/CommandLine.h"
#include "app/Guide.h"
#include "app/MainWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryConfig.h"
#include "platform/TextCodec.h"
#include "platform/postgres/PgMacRegistry.h"
#include "state/Limits.h"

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

    // Every option is read before the window system starts, so --help, --version and a wrong
    // command line answer the same with a display and without one. Qt takes its own options
    // (-platform …) from argv when the application object is made.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const bt::CommandLine options = bt::parseCommandLine(bt::withoutWindowSystemOptions(raw));
    if (options.exitCode >= 0)
        return finish(options);
    if (options.guide) {
        // No window: the guide opens in the desktop's browser.
        QCoreApplication core(argc, argv);
        return bt::openGuide(QCoreApplication::applicationDirPath());
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("benchterm"));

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
        bt::readRegistryConfig(files.path(bt::file::settings));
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
        bt::Label &label1 = window.form().session().ui.Label1;
        if (!label1.caption().isEmpty())
            notes.prepend(label1.caption());
        label1.setCaption(notes.join(QStringLiteral("\r\n")));
    }
    return app.exec();
}
