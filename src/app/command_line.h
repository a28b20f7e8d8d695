#pragma once

#include "shell_commands.h"

#include <QString>
#include <QStringList>

namespace korvelin::app {

// What the command line asks for. Either the window runs (with a playlist to
// open, or none), or a text is printed and the program ends with exitCode.
struct CommandLine {
    bool run = false;
    QString file;  // when run: the playlist to load at start, or empty
    // A command for the shell, done without any window: --check FILE...,
    // --save-as OUTPUT FILE or --fix OUTPUT FILE with its options.
    enum class Shell { None, Check, SaveAs, Fix };
    Shell shell = Shell::None;
    QStringList files;  // for Check; for SaveAs its one file
    QString output;     // for SaveAs and Fix
    FixOptions fix;     // for Fix
    QString out;        // for standard output
    QString err;        // for standard error
    int exitCode = 0;   // when not run
};

// arguments[0] is the program itself. Accepted: -h/--help, -v/--version, "--"
// to end the options, and at most one playlist file; or --check with one file
// or more, or --save-as with the new file's name (a .pls, .m3u8, .xspf or .csv)
// and one playlist, or --fix the same way with its options.
CommandLine parseCommandLine(const QStringList& arguments);

// The arguments as file names, kept byte for byte (playlist::nameFromBytes).
QStringList argumentsOf(int argc, const char* const* argv);

}  // namespace korvelin::app
