#include "design.h"

#include <QPalette>
#include <QWidget>

namespace korvelin::ui {

void setBackground(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void setButtonColor(QWidget* button, const QColor& color) {
    QPalette p = button->palette();
    p.setColor(QPalette::Button, color);
    button->setPalette(p);
}

}  // namespace korvelin::ui
