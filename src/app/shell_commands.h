#pragma once

#include <QString>
#include <QStringList>

namespace korvelin::app {

// What a shell command printed and its exit status.
struct ShellResult {
    QString out;
    QString err;
    int status = 0;
};

// korvelin --check FILE...: each file's findings, one line each with tabs
// between the file, the line, the entry (empty for none), "Что не так" and
// "Подробно". Status 0 when no file has a finding, 1 when one has, 2 when a
// file could not be read (said on standard error; the others are checked).
ShellResult runCheck(const QStringList& files);

// korvelin --save-as OUTPUT FILE: FILE's entries written to OUTPUT in the
// format its extension names. Status 0 when saved; 2 when FILE could not be
// read, OUTPUT is FILE itself (through links too) or memory ran out; 1 when
// OUTPUT was refused or could not be written, or FILE changed while it was
// read. On every failure nothing is written.
ShellResult runSaveAs(const QString& output, const QString& file);

}  // namespace korvelin::app
