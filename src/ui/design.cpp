#include "design.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

// Resources of a static library are registered by hand, from the global namespace.
static void initKorvelinResources() {
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin::ui {

void registerResources() {
    initKorvelinResources();
}

QFont interfaceFont(qreal pointSize, bool bold) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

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
