#pragma once
// The command line of benchterm: --help, --version, --guide and --folder DIR (the program
// folder).
// Parsing is separate from acting so that main() answers --help and --version, and refuses
// a wrong command line with exit code 2, before the window system is touched: the same with
// a display and without one.

#include <QString>
#include <QStringList>

namespace bt
{

struct CommandLine {
    // -1: start the program; otherwise end at once with this exit code (0 after --help or
    // --version, 2 for a wrong command line).
    int exitCode = -1;
    QString output;     // for standard output (help, version)
    QString error;      // for standard error, in the operator's language
    QString folder;     // --folder as an absolute path; empty when not given
    bool guide = false; // --guide: open the operator's guide instead of starting
};

// arguments as QCoreApplication::arguments() gives them (the program name first).
CommandLine parseCommandLine(const QStringList &arguments);

// The arguments without the options that Qt's window system takes for itself (-platform X,
// -display X, -style X, -reverse …), so that benchterm's own options can be read before
// any window system is started, with or without a display.
QStringList withoutWindowSystemOptions(const QStringList &arguments);

} // namespace bt
