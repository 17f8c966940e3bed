#pragma once
// The command line of benchterm: --help, --version and --folder DIR (the program folder).
// Parsing is separate from acting so that main() can answer --help and --version before
// the window system is touched, and report a wrong command line with exit code 2.

#include <QString>
#include <QStringList>

namespace bt
{

struct CommandLine {
    // -1: start the program; otherwise end at once with this exit code (0 after --help or
    // --version, 2 for a wrong command line).
    int exitCode = -1;
    QString output; // for standard output (help, version)
    QString error;  // for standard error, in the operator's language
    QString folder; // --folder as an absolute path; empty when not given
};

// arguments as QCoreApplication::arguments() gives them (the program name first).
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace bt
