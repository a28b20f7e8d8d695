#pragma once

#include "formats/format.h"
#include "toolkit/toolkit.h"

#include <QString>

namespace korvelin::ui {

// The path a save dialog's name stands for: the name itself when it has one of
// the extensions wanted, else the name with the extension.
QString completedSavePath(const QString& chosen, bool hasExtension, const QString& extension);

// The format a playlist's save dialog writes: the one the chosen name's
// extension names, else the chosen filter's, else fallback.
const formats::Format& chosenFormat(const QString& chosen, const QString& filter,
                                    const formats::Format& fallback);
// The path a name stands for in that dialog: with the format's extension
// unless it has that of a format written.
QString completedSavePath(const QString& chosen, const formats::Format& format);

// Whether path may be written: when not, a box says why, under title, and the
// dialog stays open.
bool mayWrite(toolkit::Toolkit& toolkit, const QString& path, const QString& title);

// Whether path may be replaced: yes when there is nothing there, else the
// answer to a question.
bool mayReplace(toolkit::Toolkit& toolkit, const QString& path, const QString& title);

// Whether the loaded playlist at loadedPath may be written over in format:
// only in the format it was read as; when not, a box says so, under title.
bool mayWriteOverLoaded(toolkit::Toolkit& toolkit, const QString& loadedPath,
                        const formats::Format& format, const QString& title);

// The check of a save dialog with one kind of file: the completed path when it
// may be written and replaced, else empty.
QString checkedSavePath(toolkit::Toolkit& toolkit, const QString& chosen, bool hasExtension,
                        const QString& extension, const QString& title);

}  // namespace korvelin::ui
