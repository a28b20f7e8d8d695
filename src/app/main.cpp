#include "ui/main_window.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvelin"));
    // The designed colours of buttons and frames need a style that paints them.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    korvelin::ui::MainWindow window;
    window.show();
    return QApplication::exec();
}
