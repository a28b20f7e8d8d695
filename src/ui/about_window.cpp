/*
 * Builds a small fixed-size dialog out of absolutely placed child widgets: a picture, an OK
 * button, labels, two lines and two rounded shapes. The constructor sets the window's flags and
 * font, lets createControls make and stack the children, places the window on its screen and then
 * has startUp write the texts. startUp writes through label pointers that createControls fills, so
 * it has to run second. The helpers at the top give lines, shapes and labels their geometry,
 * colours and object names.
 */
#include "about_window.h"

#include "design.h"
#include "korvelin/version.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace korvelin::ui {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A shape control: a rounded rectangle filled in one colour, with no outline.
class RoundedShape : public QWidget {
  public:
    RoundedShape(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        // An eighth of the shorter side, so a shape 97 pixels high and wider than that gets
        // corners of 12.125 pixels.
        const qreal radius = qMin(width(), height()) / 8.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

  private:
    QColor fill_;
};

// A horizontal line control from one twips position to another; a wide line
// grows upwards from its row, as the window system draws a centred pen.
QWidget* createLine(int index, int fromLeft, int toLeft, int top, int widthPixels,
                    const QColor& color, QWidget* parent) {
    using toolkit::twipsToPixels;
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("Line1"));
    line->setProperty("index", index);
    const int left = twipsToPixels(fromLeft);
    line->setGeometry(left, twipsToPixels(top) - widthPixels / 2, twipsToPixels(toLeft) - left,
                      widthPixels);
    setBackground(line, color);
    return line;
}

// Takes a finished rectangle, unlike createLine, which converts from twips itself. The index
// property tells apart the shapes that share one object name.
QWidget* createShape(int index, const QRect& place, const QColor& fill, QWidget* parent) {
    auto* shape = new RoundedShape(fill, parent);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setProperty("index", index);
    shape->setGeometry(place);
    return shape;
}

// A label paints its whole box, wraps at word boundaries and shows its text
// as written.
QLabel* createLabel(const char* name, const QRect& place, const QColor& background,
                    Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Callers choose only the horizontal alignment; the text starts at the top of the box in each
    // label.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    setBackground(label, background);
    return label;
}

// Changes one role in a copy of the palette and sets it back, so the widget's other colours stay
// as they are.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

}  // namespace

// Must be created with new, since closing the window deletes it. The constructor does not show it;
// that is left to the caller.
AboutWindow::AboutWindow() : QDialog(nullptr) {
    registerResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Про Korvelin."));
    // A tool window has no taskbar button. Qt then stops it from keeping the
    // program alive; it must, since it may outlive the main window.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Has to follow setWindowFlags, which clears this attribute for a tool window.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setBackground(this, kPaleBlue);
    // The designed default size: the texts were laid out for it.
    setFont(interfaceFont(8.25, false));

    createControls();
    const QRect client = twipsRect(2340, 1935, 5730, 4245);
    // The designed position counts from the corner of the screen, not of the whole desktop. If the
    // rectangle starts at (156, 129) and the screen at (1920, 0), the client area opens at (2076,
    // 129).
    setGeometry(client.translated(screen()->geometry().topLeft()));
    setFixedSize(client.size());
    startUp();
}

void AboutWindow::createControls() {
    // Made front to back; each new control goes behind the ones before it.
    picIcon = new LogoPicture(LogoPicture::Fit::Unscaled, this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(twipsRect(60, 60, 1560, 1965));
    setBackground(picIcon, kBlue);
    picIcon->lower();

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(4440, 3840, 1260, 345));
    cmdOK->setFont(interfaceFont(8.25, true));
    setButtonColor(cmdOK, kBlue);
    cmdOK->setDefault(true);
    cmdOK->lower();
    // accept() ends in QDialog::done(), which honours WA_DeleteOnClose, so OK deletes the window
    // just as its close button does.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Made before the blue line, so it lies in front of it. Both cover pixel row 144, where the
    // blue shows only left of this line's start; row 143 is left to the blue one.
    createLine(1, 60, 5624, 2160, 1, rgb(128, 128, 128), this)->lower();

    lblDescription = createLabel("lblDescription", twipsRect(1680, 900, 3885, 1125), kBlue,
                                 Qt::AlignHCenter, this);
    setTextColor(lblDescription, rgb(0, 0, 0));
    lblDescription->lower();

    lblTitle =
        createLabel("lblTitle", twipsRect(1680, 60, 3885, 405), kBlue, Qt::AlignHCenter, this);
    setTextColor(lblTitle, rgb(0, 0, 0));
    lblTitle->setFont(interfaceFont(12, false));
    lblTitle->lower();

    createLine(0, 0, 5549, 2160, 2, rgb(0, 0, 255), this)->lower();

    // The one label without a text colour of its own; it keeps the palette's.
    lblVersion =
        createLabel("lblVersion", twipsRect(1680, 540, 3885, 225), kBlue, Qt::AlignRight, this);
    lblVersion->lower();

    // Has the same fill as the first shape and lies within it, so the label's square box blends
    // into the rounded one.
    lblDisclaimer = createLabel("lblDisclaimer", twipsRect(600, 2400, 4650, 1305),
                                rgb(255, 128, 128), Qt::AlignHCenter, this);
    setTextColor(lblDisclaimer, rgb(0, 0, 0));
    lblDisclaimer->lower();

    // The second shape is made last and ends up at the very back. It starts 60 twips lower and is
    // 60 twips wider, so a lighter strip of it shows along the bottom and the right side, like a
    // shadow.
    createShape(0, twipsRect(240, 2340, 5235, 1455), rgb(255, 128, 128), this)->lower();
    createShape(1, twipsRect(240, 2400, 5295, 1455), rgb(255, 192, 192), this)->lower();

    // Asked for before the window is visible; Qt remembers the choice and gives the button the
    // focus once the window becomes active.
    cmdOK->setFocus();
}

void AboutWindow::startUp() {
    lblTitle->setText(QStringLiteral("KORVELIN"));
    // The three numbers fill the places in turn, so 2, 0 and 5 read as "Version 2.0.5".
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(version::kMajor)
                            .arg(version::kMinor)
                            .arg(version::kRevision));
    lblDescription->setText(
        QStringList{QStringLiteral("Описание: "),
                    QStringLiteral("Данная утилита создана для просмотра списков проигрывания "
                                   "PLS - вы можете получить полную статистику по имеющимся "
                                   "трекам, а также найти какой-либо конкретный трек.")}
            .join(kCrLf));
    // The join puts each of the five parts on a line of its own. The label is plain text, so the
    // address in it is no link.
    lblDisclaimer->setText(QStringList{
        QStringLiteral("Ахтунг !!!"), QStringLiteral("Если вы скачали этот файл не с сайта "),
        QStringLiteral("http://korvelin.example"),
        QStringLiteral(", то есть вероятность что вам подкинули вирус."),
        QStringLiteral("Обязятельно проверьте файл на вирусы !!!")}
                               .join(kCrLf));
}

}  // namespace korvelin::ui
