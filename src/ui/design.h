#pragma once

#include "toolkit/toolkit.h"
#include "toolkit/twips.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>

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

// The designed colours that several windows share, named once: the blue of
// the list, the buttons and the About window's labels; the pale blue behind
// the frames and the other windows; the navy of the list's text.
inline constexpr QColor kBlue(128, 128, 255);
inline constexpr QColor kPaleBlue(192, 192, 255);
inline constexpr QColor kNavy(0, 0, 128);

// Window titles treat "[*]" as a placeholder; this one shows a text as written.
QString literalWindowTitle(QString title);

// Where a window of a size goes over its owner's frame: centred on it, moved
// into the screen's free area as far as it fits, its top-left corner on it
// in any case, so that the title bar stays in reach.
QPoint placeOver(const QSize& size, const QRect& owner, const QRect& screen);
// Moves a window that is not shown yet over its owner, on the owner's screen,
// made smaller first where the screen's free area is smaller than it.
void placeOver(QWidget& window, const QWidget& owner);

// Registers the program's pictures; the windows call it before using them.
void registerResources();

// The family that stands in for the designed sans-serif, whose metrics the
// designed label boxes were laid out for; the system interface font's family
// where it is not installed.
QString interfaceFontFamily();
// The interface font at a designed size and weight.
QFont interfaceFont(qreal pointSize, bool bold);

// Paints a widget's whole box in one colour.
void setBackground(QWidget* widget, const QColor& color);
// Gives a button its own face colour, painted flat, with a darker face while
// pressed and a dark rim while it has the focus.
void setButtonColor(QWidget* button, const QColor& color);

// The program's picture, 100 x 100 logical pixels, in the resolution that
// suits a device pixel ratio.
QPixmap logoPicture(qreal devicePixelRatio);

// A picture control: the logo, drawn at the screen's device pixel ratio,
// either stretched to fill its box or unscaled from its top-left corner.
class LogoPicture : public QWidget {
  public:
    enum class Fit { Stretch, Unscaled };
    LogoPicture(Fit fit, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Fit fit_;
};

}  // namespace korvelin::ui
