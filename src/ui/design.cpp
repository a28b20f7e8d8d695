/*
 * Holds the look the windows share: fonts, flat colours, the logo and the placing of a window over
 * its owner. The pictures are read from the resources, so registerResources() has to run before
 * logoPicture() is used. The other functions work straight on the widgets, sizes or values they
 * are given.
 */
#include "design.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// Resources of a static library are registered by hand, from the global namespace.
static void initKorvelinResources() {
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin::ui {

void registerResources() {
    initKorvelinResources();
}

QString literalWindowTitle(QString title) {
    // Qt shows a doubled placeholder as one literal "[*]", so a file name that contains it is
    // displayed unchanged.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

QPoint placeOver(const QSize& size, const QRect& owner, const QRect& screen) {
    const QPoint centred(owner.x() + (owner.width() - size.width()) / 2,
                         owner.y() + (owner.height() - size.height()) / 2);
    const auto fit = [](int at, int length, int from, int room) {
        // The outer max() decides last, so an oversized window starts at the near edge. With 1000
        // pixels from 0, a length of 300 wanted at 900 goes to 700; a length of 1200 wanted at
        // -100 goes to 0.
        return std::max(from, std::min(at, from + room - length));
    };
    return {fit(centred.x(), size.width(), screen.left(), screen.width()),
            fit(centred.y(), size.height(), screen.top(), screen.height())};
}

void placeOver(QWidget& window, const QWidget& owner) {
    const QScreen* screen = owner.screen();
    const QRect free = screen ? screen->availableGeometry() : owner.frameGeometry();
    // The window manager frames it as it framed the owner.
    const QSize frame = owner.frameGeometry().size() - owner.size();
    // resize() takes the size without the frame, so the frame is subtracted first: a free area of
    // 1000 x 700 and a frame of 10 x 30 leave at most 990 x 670. The placing below adds it again.
    window.resize(window.size().boundedTo(free.size() - frame));
    window.move(placeOver(window.size() + frame, owner.frameGeometry(), free));
}

QString interfaceFontFamily() {
    // Looked up once, on the first call, which therefore needs a running QApplication.
    static const QString family = [] {
        const QString designed = QStringLiteral("Liberation Sans");
        return QFontDatabase::hasFamily(designed) ? designed : QApplication::font().family();
    }();
    return family;
}

QFont interfaceFont(qreal pointSize, bool bold) {
    QFont font = QApplication::font();
    font.setFamilies({interfaceFontFamily()});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    // Without this a child widget doesn't paint its own background, and the palette colour would
    // not show.
    widget->setAutoFillBackground(true);
}

void setButtonColor(QWidget* button, const QColor& color) {
    QPalette p = button->palette();
    p.setColor(QPalette::Button, color);
    button->setPalette(p);
    // The style's own buttons are a light gradient; the design's are one colour.
    const QString sheet = QStringLiteral(
        "QPushButton { background-color: %1; border: 1px solid %2; border-radius: 2px;"
        " padding: 0px; }"
        "QPushButton:hover { background-color: %3; }"
        "QPushButton:pressed { background-color: %4; }"
        "QPushButton:focus { border: 2px solid %5; }");
    // The factors are percentages of brightness: darker(160) divides it by 1.6, so 255 becomes
    // about 159 for the border. The call replaces a style sheet the button had before.
    button->setStyleSheet(sheet.arg(color.name(), color.darker(160).name(),
                                    color.lighter(108).name(), color.darker(125).name(),
                                    color.darker(300).name()));
}

QPixmap logoPicture(qreal devicePixelRatio) {
    if (devicePixelRatio <= 1.0)
        return QPixmap(QStringLiteral(":/korvelin/logo.png"));
    // Ratios between 1 and 2 take this picture as well and scale it down. Marking it with 2.0
    // halves its logical size, so both pictures occupy the same room.
    QPixmap twice(QStringLiteral(":/korvelin/logo@2x.png"));
    twice.setDevicePixelRatio(2.0);
    return twice;
}

LogoPicture::LogoPicture(Fit fit, QWidget* parent) : QWidget(parent), fit_(fit) {}

void LogoPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = logoPicture(devicePixelRatioF());
    if (fit_ == Fit::Stretch)
        painter.drawPixmap(rect(), picture);
    else
        painter.drawPixmap(QPoint(0, 0), picture);
}

}  // namespace korvelin::ui
