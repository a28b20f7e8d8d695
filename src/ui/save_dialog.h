#pragma once

#include "toolkit/toolkit.h"

#include <QString>

namespace korvelin::ui {

// The path a save dialog's name stands for: the name itself when it has one of
// the extensions wanted, else the name with the extension.
QString completedSavePath(const QString& chosen, bool hasExtension, const QString& extension);

// Whether path may be written: when not, a box says why, under title, and the
// dialog stays open.
bool mayWrite(toolkit::Toolkit& toolkit, const QString& path, const QString& title);

// Whether path may be replaced: yes when there is nothing there, else the
// answer to a question.
bool mayReplace(toolkit::Toolkit& toolkit, const QString& path, const QString& title);

// The check of a save dialog with one kind of file: the completed path when it
// may be written and replaced, else empty.
QString checkedSavePath(toolkit::Toolkit& toolkit, const QString& chosen, bool hasExtension,
                        const QString& extension, const QString& title);

}  // namespace korvelin::ui
