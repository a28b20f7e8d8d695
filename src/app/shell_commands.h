#pragma once

#include "repair/path_repair.h"
#include "shell_output.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace korvelin::app {

// What a shell command says on standard error, a line each, and its exit status.
struct ShellResult {
    QString err;
    int status = 0;
};

// korvelin --check FILE...: each file's findings, one line each with tabs
// between the file, the line, the entry (empty for none), "Что не так" and
// "Подробно", every field made visible (appendVisible), written to out as soon
// as that file is checked. Status 0 when no file has a finding, 1 when one
// has, 2 when a file could not be read or checked (said on standard error; the
// others are checked) or out could not be written (then the check stops).
ShellResult runCheck(const QStringList& files, ShellOutput& out);

// korvelin --save-as OUTPUT FILE: FILE's entries written to OUTPUT in the
// format its extension names. Status 0 when saved; 2 when FILE could not be
// read, OUTPUT is FILE itself (through links too) or memory ran out; 1 when
// OUTPUT was refused or could not be written, or FILE changed while it was
// read. On every failure nothing is written.
ShellResult runSaveAs(const QString& output, const QString& file);

// What --fix is asked to do beside reading and writing.
struct FixOptions {
    QStringList searchFolders;
    std::vector<std::pair<QString, QString>> replacements;  // old beginning, new one
    repair::PathStyle paths = repair::PathStyle::AsWritten;
    bool dropMissing = false;
    bool dropRepeats = false;
};

// korvelin --fix OUTPUT FILE ...: FILE's paths mended into OUTPUT, in the
// format its extension names. One line for each changed or unresolved entry
// to out, tabs between the entry, the old path, the new one and how, every
// field made visible. Status 0 when
// written with nothing left missing or ambiguous, 1 when written with some
// left, 2 when FILE could not be read, OUTPUT is FILE or could not be written
// (nothing written).
ShellResult runFix(const QString& output, const QString& file, const FixOptions& options,
                   ShellOutput& out);

}  // namespace korvelin::app
