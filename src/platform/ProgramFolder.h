#pragma once
// The program folder: where the scripts, the MAC list and counter, the capture log, the
// reports and benchterm.ini live. In order:
//   1. the folder given on the command line (--folder DIR; checked to exist by the caller);
//   2. the environment variable BENCHTERM_DIR;
//   3. the executable's folder, when it is writable and is not the bin folder of an
//      installed copy (a bin folder beside share/applications/benchterm.desktop: the files
//      of an operator never go into /usr/bin, even for root);
//   4. ~/benchterm, created when missing; on Windows %LOCALAPPDATA%\benchterm (the user's
//      own application data folder), since an installed program's folder under Program Files
//      is not the user's to write.

#include <QString>

namespace bt
{

struct ProgramFolder {
    enum class Source { Option, Environment, Executable, Home };
    QString path;
    Source source = Source::Executable;
    bool created = false; // ~/benchterm was created by this start
    QString error;        // ~/benchterm could not be created (the path is used all the same)
};

struct ProgramFolderInputs {
    QString option;           // --folder, empty when not given
    QString environment;      // BENCHTERM_DIR, empty when not set
    QString executableFolder; // the folder of the running executable
    QString home;             // the user's home folder (Windows: %LOCALAPPDATA%)
};

ProgramFolder chooseProgramFolder(const ProgramFolderInputs &in);

// The choice with this process's environment, executable and home folder.
ProgramFolder programFolder(const QString &option = QString());

// The line Label1 shows at start-up when the folder is not the executable's folder; empty
// when it is.
QString programFolderNote(const ProgramFolder &folder);

} // namespace bt
