#pragma once

#include "toolkit/toolkit.h"

#include <QString>

namespace korvelin::ui {

// The path a save dialog gave, completed with an extension when the name has
// none of those wanted. The dialog asked before replacing the name it saw, not
// the completed one: that is asked here. Empty when the user keeps the file.
QString completedSavePath(toolkit::Toolkit& toolkit, const QString& chosen, bool hasExtension,
                          const QString& extension, const QString& title);

}  // namespace korvelin::ui
