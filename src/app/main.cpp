// benchterm: the serial console terminal of the switch preparation bench.

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

#include <cstdio>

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

    const bt::ProgramFolder folder = bt::programFolder(options.folder);
    bt::DiskFiles files(folder.path);
    bt::MainWindowOptions windowOptions;
    windowOptions.files = &files;
    bt::MainWindow window(windowOptions);
    window.load();
    // Where the files are, said once, when it is not beside the program.
    if (const QString note = bt::programFolderNote(folder); !note.isEmpty()) {
        bt::Label &label1 = window.form().Label1;
        label1.setCaption(
            label1.caption().isEmpty() ? note : label1.caption() + QStringLiteral("\r\n") + note);
    }
    return app.exec();
}
