#pragma once

#include <QString>

namespace korvelin::app {

// A field of a shell command's tab-separated line: control characters (tabs
// and line ends among them, NUL, ESC, DEL and the C1 range) are written as
// \xNN, so that a line stays one line of its fields and nothing from a file
// reaches the terminal as a command.
QString visibleField(const QString& text);

}  // namespace korvelin::app
