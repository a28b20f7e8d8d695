// The designed look both windows share: texts that fit their boxes in the
// interface font, pictures sharp at the screen's resolution, and buttons in
// their designed colour.

#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "ui/about_window.h"
#include "ui/design.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace korvelin;
using korvelin::testing::showActive;
using korvelin::testing::Window;

namespace {

// The share of a picture's pixels whose colours differ from another's by more
// than a little: 0 for the same picture.
double differingShare(const QImage& a, const QImage& b) {
    // Both pictures go to one 32-bit format without alpha, so only colours are compared. The loops
    // run over the first one's size, so the second must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // The differences of the three channels are added up: 8 + 8 + 8 = 24 still counts as
            // the same colour, 25 does not.
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) >
                24)
                ++differing;
        }
    return double(differing) / (x.width() * x.height());
}

}  // namespace

// The class is declared in a source file, so it needs the .moc include at the end; without it the
// meta-object would be missing at link time.
class TestDesign : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void designedTextsFitTheirBoxes();
    void picturesAtTheScreensResolution();
    void buttonsInTheirDesignedColour();
    void placedOverTheOwner_data();
    void placedOverTheOwner();
};

void TestDesign::designedTextsFitTheirBoxes() {
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QSKIP(
            "Liberation Sans (package fonts-liberation2) is not installed; the boxes were "
            "measured for its metrics");
    ui::AboutWindow about;
    for (const char* name : {"lblTitle", "lblVersion", "lblDescription", "lblDisclaimer"}) {
        const auto* label = about.findChild<QLabel*>(QLatin1String(name));
        // The height the text takes at the label's own width, so wrapped lines count too.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
    }
    Window w;
    for (const char* name : {"btn_load", "info2", "info3"}) {
        const auto* button = w.child<QPushButton>(name);
        // Strictly narrower, so at least a pixel is left beside the text; its height may fill the
        // button exactly.
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(), name);
        QVERIFY2(button->fontMetrics().height() <= button->height(), name);
    }
    const auto* ok = about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QVERIFY(ok->fontMetrics().horizontalAdvance(ok->text()) < ok->width());
}

void TestDesign::picturesAtTheScreensResolution() {
    ui::AboutWindow about;
    const QImage shown = about.grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    if (ratio != 1.0 && ratio != 2.0)
        QSKIP("pictures are kept for device pixel ratios 1 and 2");
    const QString source = ratio == 1.0 ? QStringLiteral(":/korvelin/logo.png")
                                        : QStringLiteral(":/korvelin/logo@2x.png");
    const int side = qRound(100 * ratio);
    // In device pixels: Qt reads "@2x" in a name as a ratio of 2.
    const auto pixels = [](const QString& file) {
        QImage image(file);
        // Back to 1, or the painter would draw a picture of ratio 2 at half its size in pixels.
        image.setDevicePixelRatio(1.0);
        return image;
    };
    // Unscaled from the picture box's corner, pixel for pixel.
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(128, 128, 255));
    // The painter is a temporary that ends with this statement, so nothing is painting on the
    // picture when it is compared.
    QPainter(&picture).drawImage(0, 0, pixels(source));
    // The box starts 4 logical pixels in: at ratio 2, 200 by 200 pixels are cut out from (8, 8).
    const int corner = qRound(4 * ratio);
    QImage drawnIcon = shown.copy(corner, corner, side, side).convertToFormat(picture.format());
    drawnIcon.setDevicePixelRatio(1.0);
    QCOMPARE(drawnIcon, picture);

    // The main window's logo, stretched to its box, from the same source: nearer
    // to it than to the small picture blown up.
    Window w;
    QWidget* logo = w.child<QWidget>("logo");
    // Grabbed through the parent, so that whatever lies behind transparent parts of the logo is
    // drawn too; geometry() is already in the parent's coordinates.
    const QImage drawn = logo->parentWidget()->grab(logo->geometry()).toImage();
    const QSize device = drawn.size();
    QCOMPARE(device, logo->size() * ratio);
    const auto stretched = [&pixels, device, format = drawn.format()](const QString& file) {
        QImage out(device, format);
        out.fill(QColor(128, 128, 255));
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), device), pixels(file));
        return out;
    };
    // A small share may differ, as scaling can round differently: of 200 by 200 pixels, fewer than
    // 800.
    const double fromSource = differingShare(drawn, stretched(source));
    QVERIFY2(fromSource < 0.02, qPrintable(QString::number(fromSource)));
    // At ratio 1 the source is logo.png itself, so both shares would be equal and the strict
    // comparison would fail.
    if (ratio == 2.0)
        QVERIFY(differingShare(drawn, stretched(QStringLiteral(":/korvelin/logo.png"))) >
                fromSource);
}

void TestDesign::buttonsInTheirDesignedColour() {
    const QColor designed(128, 128, 255);
    Window w;
    showActive(w.mf);
    ui::AboutWindow about;
    showActive(about);
    QList<QPushButton*> buttons{w.child<QPushButton>("btn_load"), w.child<QPushButton>("info2"),
                                w.child<QPushButton>("info3")};
    buttons << about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    for (QPushButton* button : buttons) {
        const QString name = button->objectName();
        // A point near the left edge at half height, in logical pixels, scaled to the grabbed
        // image: for a height of 30 at ratio 2, (4, 15) becomes (8, 30).
        const auto face = [button] {
            return button->grab().toImage().pixelColor(QPoint(4, button->height() / 2) *
                                                       button->devicePixelRatioF());
        };
        const auto rim = [button] {
            return button->grab().toImage().pixelColor(QPoint(1, button->height() / 2) *
                                                       button->devicePixelRatioF());
        };
        // The plain rim has to be taken without focus, or the later comparison with the focused
        // rim would find no change.
        button->clearFocus();
        QTRY_VERIFY(!button->hasFocus());
        QVERIFY2(face() == designed, qPrintable(name + QLatin1Char(' ') + face().name()));
        const QColor plainRim = rim();

        // Sets only the pressed look and emits no clicked(), so the button's action does not run.
        button->setDown(true);
        QVERIFY2(face() != designed, qPrintable(name + QStringLiteral(" pressed")));
        button->setDown(false);

        // A widget has focus only in the active window, and the buttons belong to two windows.
        button->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(button->window()));
        // Tab counts as keyboard focus, for which styles may draw a mark they omit after a click.
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY2(rim() != plainRim, qPrintable(name + QStringLiteral(" focused")));
        QCOMPARE(face(), designed);
    }
}

void TestDesign::placedOverTheOwner_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("placed");
    // On a screen whose free area is (0, 30) to (1279, 1023).
    QTest::newRow("centred") << QSize(200, 100) << QRect(100, 100, 600, 500) << QPoint(300, 300);
    // Centring may start left of the owner: 200 + (586 - 720) / 2 = 133, and 200 + (522 - 480) / 2
    // = 221.
    QTest::newRow("larger than the owner")
        << QSize(720, 480) << QRect(200, 200, 586, 522) << QPoint(133, 221);
    // Centred it would start at (690, 610) and end past 1280 and 1024, so it moves back to 1280 -
    // 720 = 560 and 1024 - 480 = 544.
    QTest::newRow("kept off the right and bottom edges")
        << QSize(720, 480) << QRect(900, 700, 300, 300) << QPoint(560, 544);
    // Centred it would start at (-200, -100), so both coordinates rise to the free area's corner.
    QTest::newRow("kept off the left and top edges")
        << QSize(400, 300) << QRect(-100, 0, 200, 100) << QPoint(0, 30);
    // A window larger than the screen keeps its title bar in reach.
    QTest::newRow("larger than the screen")
        << QSize(1500, 1200) << QRect(300, 300, 500, 400) << QPoint(0, 30);
}

void TestDesign::placedOverTheOwner() {
    QFETCH(QSize, size);
    QFETCH(QRect, owner);
    QFETCH(QPoint, placed);
    // The top left corner wins over the other edges: for a width of 1500, 1280 - 1500 = -220 still
    // has to give 0.
    QCOMPARE(ui::placeOver(size, owner, QRect(0, 30, 1280, 994)), placed);
}

KORVELIN_GUI_TEST_MAIN(TestDesign)
#include "test_design.moc"
