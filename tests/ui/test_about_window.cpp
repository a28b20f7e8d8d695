/*
 * Tests the About window's frame, layout, pixels and texts, and how it opens, closes and keeps the
 * program running. Tests of layout, drawing and texts build the window directly, while those about
 * its life open it from a real main window through Program. Open windows are found by object name
 * among the application's top-level widgets. Closing a window merely posts its deletion, so tests
 * call flushDeletes() before they check that it is gone, and cleanup() removes what a test leaves
 * open.
 */
#include "fake_toolkit.h"
#include "gui_test_main.h"

#include "ui/about_window.h"
#include "ui/main_window.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace korvelin;

namespace {

// The texts are compared exactly, so a bare LF in the window's text would fail.
const QString kCrLf = QStringLiteral("\r\n");

const QString kDescription =
    QStringLiteral("Описание: ") + kCrLf +
    QStringLiteral(
        "Данная утилита создана для просмотра списков проигрывания PLS - вы можете "
        "получить полную статистику по имеющимся трекам, а также найти какой-либо "
        "конкретный трек.");

// Joined with kCrLf for comparison, which puts breaks between the lines and none after the last.
const QStringList kDisclaimerLines{
    QStringLiteral("Ахтунг !!!"),
    QStringLiteral("Если вы скачали этот файл не с сайта "),
    QStringLiteral("http://korvelin.example"),
    QStringLiteral(", то есть вероятность что вам подкинули вирус."),
    QStringLiteral("Обязятельно проверьте файл на вирусы !!!"),
};

// Every About window there is.
QList<QWidget*> aboutWindows() {
    // topLevelWidgets() lists hidden windows too, so a closed window still counts until its
    // deletion has been carried out.
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAbout"))
            found << w;
    return found;
}

// Carries out the deletions that closing windows asked for.
void flushDeletes() {
    // Test functions run outside the event loop, where deferred deletions would otherwise stay
    // pending. The null receiver covers every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The toolkit is declared before the main window, which holds its address: it is built first and
// destroyed last.
struct Program {
    testing::FakeToolkit toolkit;
    ui::MainWindow mf{&toolkit};

    // Shortcuts such as F1 work in the active window, so the tests must not start before it is
    // active. QVERIFY cannot end a test from inside a constructor; qFatal stops the whole run.
    Program() {
        mf.show();
        if (!QTest::qWaitForWindowActive(&mf))
            qFatal("main window not active");
    }

    // Runs the menu item and returns the About window it shows.
    QWidget* about() {
        // Null unless exactly one About window exists afterwards, so a second window fails the
        // caller's check just as a missing one does.
        mf.findChild<QAction*>(QStringLiteral("about"))->trigger();
        const QList<QWidget*> open = aboutWindows();
        return open.size() == 1 ? open.first() : nullptr;
    }
};

// The label must exist, as the result of findChild is used at once.
QString text(const QWidget* window, const char* label) {
    return window->findChild<QLabel*>(QLatin1String(label))->text();
}

// A control's name as the design writes it: "Line1(0)" for the members of a pair.
QString designName(const QWidget* w) {
    // The test is for validity, not for a nonzero value, because 0 is the index of the first
    // member of a pair.
    const QVariant index = w->property("index");
    return index.isValid() ? w->objectName() + QStringLiteral("(%1)").arg(index.toInt())
                           : w->objectName();
}

}  // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs cleanup() after each test function, and after each data row, even when a check
    // has failed; closing_data() supplies the rows for closing().
    void cleanup();
    void window();
    void controls();
    void look();
    void startUpFill();
    void oneWindowWhileOpen();
    void closing_data();
    void closing();
    void outlivesMainWindow();
};

void TestAboutWindow::cleanup() {
    // About windows have no parent, so they outlive the Program of a test that stopped early and
    // must be deleted here.
    qDeleteAll(aboutWindows());
    flushDeletes();
}

void TestAboutWindow::window() {
    Program program;
    QWidget* about = program.about();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY(qobject_cast<ui::AboutWindow*>(about));
    QCOMPARE(about->windowTitle(), QStringLiteral("Про Korvelin."));
    // Without a parent, destroying the main window does not take this one along.
    QCOMPARE(about->parentWidget(), nullptr);
    QVERIFY(!about->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // A tool window: no taskbar button; fixed, with a close box only.
    QCOMPARE(about->windowType(), Qt::Tool);
    const Qt::WindowFlags flags = about->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(about->windowIcon().isNull());
    // Tool windows do not have this attribute by default, and without it an open About window
    // would not keep the program running. outlivesMainWindow() checks the effect.
    QVERIFY(about->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(about->testAttribute(Qt::WA_DeleteOnClose));

    // The client area, placed from the screen's corner.
    const QPoint screen = about->screen()->geometry().topLeft();
    QCOMPARE(about->geometry(), QRect(screen + QPoint(156, 129), QSize(382, 283)));
    // Equal minimum and maximum sizes are what make the window fixed.
    QCOMPARE(about->minimumSize(), QSize(382, 283));
    QCOMPARE(about->maximumSize(), QSize(382, 283));

    // OK is the only control that takes the focus, and has it.
    QVERIFY(QTest::qWaitForWindowActive(about));
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QCOMPARE(QApplication::focusWidget(), ok);
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // Searches at all depths, so a focusable widget nested in another control would be caught too.
    for (QWidget* w : about->findChildren<QWidget*>())
        if (w != ok)
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(designName(w)));
}

void TestAboutWindow::controls() {
    ui::AboutWindow about;
    // Front to back; 15 twips to the pixel. A wide line grows up from its row.
    const QList<std::pair<QString, QRect>> design{
        {QStringLiteral("picIcon"), {4, 4, 104, 131}},
        {QStringLiteral("cmdOK"), {296, 256, 84, 23}},
        {QStringLiteral("Line1(1)"), {4, 144, 371, 1}},
        {QStringLiteral("lblDescription"), {112, 60, 259, 75}},
        {QStringLiteral("lblTitle"), {112, 4, 259, 27}},
        {QStringLiteral("Line1(0)"), {0, 143, 370, 2}},
        {QStringLiteral("lblVersion"), {112, 36, 259, 15}},
        {QStringLiteral("lblDisclaimer"), {40, 160, 310, 87}},
        {QStringLiteral("Shape1(0)"), {16, 156, 349, 97}},
        {QStringLiteral("Shape1(1)"), {16, 160, 353, 97}},
    };
    // children() runs from back to front, hence the reverse walk. Children that are not widgets
    // are skipped, and a surplus widget fails the comparison as a wrong position does.
    QList<std::pair<QString, QRect>> frontToBack;
    const QObjectList children = about.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it))
            frontToBack.append({designName(w), w->geometry()});
    QCOMPARE(frontToBack, design);

    // lblVersion is expected in the palette's text colour, which may differ between systems; the
    // other labels have a fixed black.
    const QList<std::tuple<const char*, Qt::Alignment, QColor, QColor>> labels{
        {"lblTitle", Qt::AlignHCenter, QColor(128, 128, 255), Qt::black},
        {"lblVersion", Qt::AlignRight, QColor(128, 128, 255),
         QApplication::palette().color(QPalette::WindowText)},
        {"lblDescription", Qt::AlignHCenter, QColor(128, 128, 255), Qt::black},
        {"lblDisclaimer", Qt::AlignHCenter, QColor(255, 128, 128), Qt::black},
    };
    for (const auto& [name, alignment, background, foreground] : labels) {
        const auto* label = about.findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(label->wordWrap(), name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), alignment | Qt::AlignTop);
        QCOMPARE(label->palette().color(QPalette::Window), background);
        QCOMPARE(label->palette().color(QPalette::WindowText), foreground);
    }

    const QFont title = about.findChild<QLabel*>(QStringLiteral("lblTitle"))->font();
    QCOMPARE(title.pointSizeF(), 12.0);
    QVERIFY(!title.bold());
    const auto* ok = about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QCOMPARE(ok->font().pointSizeF(), 8.25);
    QVERIFY(ok->font().bold());
    QCOMPARE(ok->palette().color(QPalette::Button), QColor(128, 128, 255));
}

// What the window shows, pixel by pixel, where the design leaves no doubt.
void TestAboutWindow::look() {
    ui::AboutWindow about;
    // grab() draws the widget into a pixmap without its being shown, at the screen's scale: at a
    // ratio of 2 the image is 764 by 566.
    const QImage shown = about.grab().toImage();
    // Points are in the design's pixels; at a higher scale each covers several.
    const qreal ratio = shown.devicePixelRatio();
    QCOMPARE(shown.size(), QSize(382, 283) * ratio);
    const QColor window(192, 192, 255), blue(128, 128, 255), salmon(255, 128, 128),
        pale(255, 192, 192);
    // Most points sit close to an edge from controls(). The front panel covers x 16 to 364 and y
    // 156 to 252, the one behind it x 16 to 368 and y 160 to 256, so (367, 200) and (200, 255)
    // fall on the rear panel alone and show its paler colour. Likewise the grey line begins at x
    // 4, which leaves (2, 144) blue, and the blue one ends at x 369, which leaves (372, 143) to
    // the window.
    const QList<std::tuple<const char*, QPoint, QColor>> points{
        {"window", {2, 2}, window},
        {"window below the OK button", {300, 281}, window},
        {"picIcon below the logo", {6, 132}, blue},
        {"lblTitle corner", {113, 29}, blue},
        {"lblVersion left", {113, 37}, blue},
        {"lblDescription corner", {113, 133}, blue},
        {"blue line before the grey one", {2, 144}, QColor(0, 0, 255)},
        {"blue line above the grey one", {200, 143}, QColor(0, 0, 255)},
        {"grey line over the blue one", {200, 144}, QColor(128, 128, 128)},
        {"grey line past the blue one", {372, 144}, QColor(128, 128, 128)},
        {"above the lines", {200, 142}, window},
        {"below the lines", {200, 145}, window},
        {"past the blue line", {372, 143}, window},
        {"past the grey line", {377, 144}, window},
        {"left of the panel", {14, 200}, window},
        {"above the panel", {200, 154}, window},
        {"panel top: no rim", {200, 157}, salmon},
        {"panel left: no rim", {17, 200}, salmon},
        {"panel inside, beside the label", {30, 200}, salmon},
        {"lblDisclaimer corner", {41, 245}, salmon},
        {"rim along the bottom", {200, 255}, pale},
        {"rim along the right", {367, 200}, pale},
        {"below the rim", {200, 258}, window},
        {"right of the rim", {370, 200}, window},
    };
    for (const auto& [where, point, color] : points)
        QVERIFY2(shown.pixelColor(point * ratio) == color,
                 qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                                .arg(QLatin1String(where))
                                .arg(point.x())
                                .arg(point.y())
                                .arg(shown.pixelColor(point * ratio).name())));

    // At other scales another picture is drawn; the picture tests check that one.
    if (ratio != 1.0)
        return;
    // The logo, unscaled, from the picture box's corner over its background.
    QImage logo(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Transparent parts of the logo let the picture box's colour through, so the expected image
    // starts from it.
    logo.fill(blue);
    // The painter is a temporary and finishes at the end of this statement, before the image is
    // compared.
    QPainter(&logo).drawImage(0, 0, QImage(QStringLiteral(":/korvelin/logo.png")));
    // Images of different formats do not compare equal, so the grabbed part is converted first.
    QCOMPARE(shown.copy(4, 4, 100, 100).convertToFormat(logo.format()), logo);
}

void TestAboutWindow::startUpFill() {
    // Neither shown nor opened by a main window: the texts must be in place once the constructor
    // returns.
    ui::AboutWindow about;
    QCOMPARE(text(&about, "lblTitle"), QStringLiteral("KORVELIN"));
    QCOMPARE(text(&about, "lblVersion"), QStringLiteral("Version 1.1.0"));
    QCOMPARE(text(&about, "lblDescription"), kDescription);
    QCOMPARE(text(&about, "lblDisclaimer"), kDisclaimerLines.join(kCrLf));
    QVERIFY(!text(&about, "lblDisclaimer").endsWith(kCrLf));
}

void TestAboutWindow::oneWindowWhileOpen() {
    Program program;
    QTest::keyClick(&program.mf, Qt::Key_F1);
    QCOMPARE(aboutWindows().size(), 1);
    // Becomes null if the window is deleted, so a replaced window cannot pass for the first one.
    QPointer<QWidget> first = aboutWindows().first();
    QVERIFY(QTest::qWaitForWindowExposed(first));

    // Marks that a second fill would wipe out.
    first->findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(QStringLiteral("marked"));
    first->findChild<QLabel*>(QStringLiteral("lblDisclaimer"))->clear();
    // Asks once through the menu and once by key; both must lead to the window already open.
    QCOMPARE(program.about(), first.data());
    QTest::keyClick(&program.mf, Qt::Key_F1);
    // Had the first window been closed and replaced, it would be gone after this and the
    // comparison below would fail.
    flushDeletes();
    QCOMPARE(aboutWindows(), QList<QWidget*>{first.data()});
    QVERIFY(first->isVisible());
    QCOMPARE(text(first, "lblTitle"), QStringLiteral("marked"));
    QCOMPARE(text(first, "lblDisclaimer"), QString());

    // The main window stays usable while it is open.
    QVERIFY(program.mf.isEnabled());
    QVERIFY(program.mf.findChild<QAction*>(QStringLiteral("Open"))->isEnabled());
}

void TestAboutWindow::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << QStringLiteral("OK");
    QTest::newRow("Return") << QStringLiteral("Return");
    // The keypad's Enter is a key code of its own, apart from Return, and is sent with the keypad
    // modifier.
    QTest::newRow("Enter") << QStringLiteral("Enter");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestAboutWindow::closing() {
    QFETCH(QString, how);
    Program program;
    QPointer<QWidget> about = program.about();
    QVERIFY(QTest::qWaitForWindowActive(about));
    // The mark would still be there at the end if closing merely hid the window and the next
    // opening reused it.
    about->findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(QStringLiteral("marked"));

    // The keys go to the widget that has the focus, which is why the window had to become active
    // first.
    if (how == QLatin1String("OK"))
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    else if (how == QLatin1String("Return"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == QLatin1String("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QVERIFY(about->close());
    // Deletion on close is deferred; until this runs the pointer would still be set and the window
    // still listed.
    flushDeletes();
    QVERIFY(about.isNull());
    QVERIFY(aboutWindows().isEmpty());

    // The next opening is a new window, filled afresh.
    QWidget* again = program.about();
    QVERIFY(again);
    QCOMPARE(text(again, "lblTitle"), QStringLiteral("KORVELIN"));
    QCOMPARE(text(again, "lblVersion"), QStringLiteral("Version 1.1.0"));
    QCOMPARE(text(again, "lblDescription"), kDescription);
    QCOMPARE(text(again, "lblDisclaimer"), kDisclaimerLines.join(kCrLf));
}

// The program's own event loop decides when it ends, so the test runs it.
void TestAboutWindow::outlivesMainWindow() {
    // With this setting off, closing the last window would not end exec() below.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    Program program;
    QPointer<QWidget> about = program.about();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The About window took the activation when it opened, and the main window needs it back for
    // its Ctrl+X shortcut.
    program.mf.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program.mf));

    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    bool livedOn = false;
    // Fires once exec() is running. Both lambdas use local variables by reference, which is sound
    // because exec() returns before this function does.
    QTimer::singleShot(0, &program.mf, [&] {
        QTest::keyClick(&program.mf, Qt::Key_X, Qt::ControlModifier);
        // Runs only if the loop is still going once the close has settled.
        QTimer::singleShot(0, about, [&] {
            // If closing the main window had ended the loop, this line would not run and livedOn
            // would stay false. It also asks that the main window is really hidden and that no
            // last-window signal has come yet.
            livedOn = !program.mf.isVisible() && about->isVisible() && lastClosed.isEmpty();
            about->close();
        });
    });
    // Ends the loop should closing the About window not do so; never fires otherwise.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The exit code 2 differs from the 0 of a normal end, so the comparison with exec() fails
    // instead of the test hanging.
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    watchdog.start(10000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(livedOn);
    // Once for both windows: the main window's close must not have counted as the last.
    QCOMPARE(lastClosed.count(), 1);
    flushDeletes();
    QVERIFY(about.isNull());
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after it.
KORVELIN_GUI_TEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
