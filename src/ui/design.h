#pragma once

#include "toolkit/toolkit.h"
#include "toolkit/twips.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QWidget;

namespace korvelin::ui {

// A designed rectangle, given in twips, in device-independent pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
    using toolkit::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

inline QColor rgb(int red, int green, int blue) {
    return QColor(red, green, blue);
}

// Registers the program's pictures; the windows call it before using them.
void registerResources();

// The system interface font at a designed size and weight.
QFont interfaceFont(qreal pointSize, bool bold);

// Paints a widget's whole box in one colour.
void setBackground(QWidget* widget, const QColor& color);
// Gives a button its own face colour.
void setButtonColor(QWidget* button, const QColor& color);

}  // namespace korvelin::ui
