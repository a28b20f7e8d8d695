// The main window by keyboard alone: Tab and Shift+Tab go from control to
// control whatever the list holds, the arrows stay in the list, the focused
// list shows its focus, and the "?" buttons say which report they show.

#include "cyrillic_playlist.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "qt_toolkit/qt_list_view.h"

#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include <tuple>

using namespace korvelin;
namespace cyrillic = korvelin::testing::cyrillic;
using korvelin::testing::showActive;
using korvelin::testing::Window;

namespace {

QString focusedName() {
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// The names the focus visits, one key press each, from where it is.
QStringList visits(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses) {
    QStringList names;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        names << focusedName();
    }
    return names;
}

// The list as painted, in device pixels.
QImage paintedList(const qt_toolkit::QtListView& list) {
    return list.viewport()->grab().toImage();
}

}  // namespace

class TestMainWindowKeyboard : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tabGoesFromControlToControl_data();
    void tabGoesFromControlToControl();
    void arrowsMoveWithinTheList();
    void reportsReachedByKeyboard();
    void f10OpensTheMenuBar();
    void focusedListShowsItsFocus_data();
    void focusedListShowsItsFocus();
    void reportButtonsNameTheirReport_data();
    void reportButtonsNameTheirReport();
};

void TestMainWindowKeyboard::tabGoesFromControlToControl_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("currentRow");  // where the list's current row is before; -1: none
    QTest::newRow("empty list, Tab") << false << false << -1;
    QTest::newRow("empty list, Shift+Tab") << false << true << -1;
    QTest::newRow("full list, Tab") << true << false << -1;
    QTest::newRow("full list, Shift+Tab") << true << true << -1;
    // The last cell of the last row, where a cell-by-cell Tab would wrap around.
    QTest::newRow("full list, Tab from the last row") << true << false << 5;
    QTest::newRow("full list, Shift+Tab from the first row") << true << true << 0;
}

void TestMainWindowKeyboard::tabGoesFromControlToControl() {
    QFETCH(bool, loaded);
    QFETCH(bool, backwards);
    QFETCH(int, currentRow);
    Window w;
    showActive(w.mf);
    if (loaded)
        w.load(cyrillic::kUtf8File);
    qt_toolkit::QtListView* list = w.list();
    if (currentRow >= 0)
        list->setCurrentIndex(list->model()->index(currentRow, backwards ? 0 : 2));
    w.child<QWidget>("btn_load")->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focusedName(), QStringLiteral("btn_load"));
    const QModelIndex current = list->currentIndex();
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();

    // Round the window twice, in the designed order or against it.
    const QStringList round =
        backwards ? QStringList{QStringLiteral("info3"), QStringLiteral("info2"),
                                QStringLiteral("list"), QStringLiteral("btn_load")}
                  : QStringList{QStringLiteral("list"), QStringLiteral("info2"),
                                QStringLiteral("info3"), QStringLiteral("btn_load")};
    if (backwards)
        QCOMPARE(visits(Qt::Key_Backtab, Qt::ShiftModifier, 8), round + round);
    else
        QCOMPARE(visits(Qt::Key_Tab, Qt::NoModifier, 8), round + round);
    // Passing through the list leaves its rows, selection and current cell alone.
    if (currentRow >= 0)
        QCOMPARE(list->currentIndex(), current);
    QCOMPARE(list->selectionModel()->selectedIndexes(), selected);
    QCOMPARE(w.rows(), loaded ? cyrillic::kRows : QStringList());
}

void TestMainWindowKeyboard::arrowsMoveWithinTheList() {
    Window w;
    showActive(w.mf);
    w.load(cyrillic::kUtf8File);
    qt_toolkit::QtListView* list = w.list();
    w.child<QWidget>("btn_load")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("list"));
    // Coming in by keyboard, the first row is current, and nothing is chosen yet.
    QCOMPARE(list->currentIndex().row(), 0);
    QVERIFY(list->selectionModel()->selectedRows().isEmpty());

    const QList<std::tuple<Qt::Key, Qt::KeyboardModifiers, int>> steps{
        {Qt::Key_Down, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 2},
        {Qt::Key_Up, Qt::NoModifier, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 5},
        {Qt::Key_Home, Qt::ControlModifier, 0}};
    for (const auto& [key, modifiers, row] : steps) {
        QTest::keyClick(list, key, modifiers);
        QCOMPARE(list->currentIndex().row(), row);
        QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), row);
        QCOMPARE(focusedName(), QStringLiteral("list"));
    }
    // Ctrl+Tab, which went from cell to cell, moves nothing.
    QTest::keyClick(list, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list->currentIndex(), list->model()->index(0, 0));
    QCOMPARE(focusedName(), QStringLiteral("list"));
    // Right and left stay in the list too; a row is chosen whole.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(focusedName(), QStringLiteral("list"));
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 0);
}

void TestMainWindowKeyboard::reportsReachedByKeyboard() {
    Window w;
    showActive(w.mf);
    w.load(cyrillic::kUtf8File);
    w.child<QWidget>("btn_load")->setFocus(Qt::OtherFocusReason);
    // Through the full list to each "?" button, and Space presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("info2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("info3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(w.toolkit.messages.size(), 2);
    QCOMPARE(w.toolkit.messages[0].title, QStringLiteral("В более крупных единицах..."));
    QCOMPARE(w.toolkit.messages[1].title, QStringLiteral("Немного статистики..."));
}

// F10 opens "Файл" with its first item taken; the arrows go from menu to menu
// and item to item, Enter runs the item, Esc closes the menu.
void TestMainWindowKeyboard::f10OpensTheMenuBar() {
    Window w;
    showActive(w.mf);
    w.load(cyrillic::kUtf8File);
    w.list()->setFocus(Qt::OtherFocusReason);
    const auto popup = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    const auto taken = [&popup] {
        QMenu* menu = popup();
        return menu && menu->activeAction() ? menu->activeAction()->objectName() : QString();
    };

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(popup());
    QCOMPARE(popup()->title(), QStringLiteral("Файл"));
    QCOMPARE(taken(), QStringLiteral("Open"));
    // No access-key letters in the menus.
    for (const QAction* menu : w.mf.menuBar()->actions()) {
        QVERIFY(!menu->text().contains(QLatin1Char('&')));
        for (const QAction* item : menu->menu()->actions())
            QVERIFY2(!item->text().contains(QLatin1Char('&')), qPrintable(item->text()));
    }
    QTest::keyClick(popup(), Qt::Key_Down);
    QCOMPARE(taken(), QStringLiteral("Find_by_name"));
    QTest::keyClick(popup(), Qt::Key_Right);
    QVERIFY(popup());
    QCOMPARE(popup()->title(), QStringLiteral("Сервис"));
    QTest::keyClick(popup(), Qt::Key_Right);
    QCOMPARE(popup()->title(), QStringLiteral("Помощь"));
    QTest::keyClick(popup(), Qt::Key_Down);
    QCOMPARE(taken(), QStringLiteral("about"));
    // Enter runs the item and closes the menu.
    QSignalSpy ran(w.action("about"), &QAction::triggered);
    QTest::keyClick(popup(), Qt::Key_Return);
    QTRY_VERIFY(!popup());
    QCOMPARE(ran.size(), 1);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("frmAbout"))
            window->close();
    }

    // Esc closes the menu and the focus is back in the list.
    showActive(w.mf);
    w.list()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(popup());
    QTest::keyClick(popup(), Qt::Key_Escape);
    QTest::keyClick(
        QApplication::activePopupWidget() ? QApplication::activePopupWidget() : w.mf.menuBar(),
        Qt::Key_Escape);
    QTRY_VERIFY(!popup());
    QTRY_COMPARE(focusedName(), QStringLiteral("list"));
}

void TestMainWindowKeyboard::focusedListShowsItsFocus_data() {
    QTest::addColumn<bool>("loaded");
    QTest::newRow("empty list") << false;
    QTest::newRow("full list") << true;
}

// Run at QT_SCALE_FACTOR=2 too: the marks are drawn in device-independent
// pixels and stay as visible.
void TestMainWindowKeyboard::focusedListShowsItsFocus() {
    QFETCH(bool, loaded);
    Window w;
    showActive(w.mf);
    if (loaded)
        w.load(cyrillic::kUtf8File);
    qt_toolkit::QtListView* list = w.list();
    w.child<QWidget>("btn_load")->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = paintedList(*list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    const QImage focused = paintedList(*list);

    const QColor text = list->palette().color(QPalette::Text);
    const QColor base = list->palette().color(QPalette::Base);
    const qreal ratio = focused.devicePixelRatio();
    const auto at = [ratio](const QImage& image, QPoint p) {
        return image.pixelColor((QPointF(p) * ratio).toPoint());
    };
    // A frame in the text colour along every edge, where the rows do not reach.
    const QRect edges = list->viewport()->rect();
    const int y = edges.bottom() - 2;
    for (const QPoint p :
         {QPoint(0, y), QPoint(edges.right(), y), QPoint(edges.center().x(), edges.bottom())}) {
        QCOMPARE(at(unfocused, p), base);
        QCOMPARE(at(focused, p), text);
    }
    // The current row outlined along its whole width; the number cell's top too.
    if (loaded) {
        const QRect title = list->visualRect(list->model()->index(0, 1));
        const QRect length = list->visualRect(list->model()->index(0, 2));
        for (const QPoint p : {QPoint(title.center().x(), title.top()),
                               QPoint(length.center().x(), length.bottom())}) {
            QVERIFY(at(unfocused, p) != text);
            QCOMPARE(at(focused, p), text);
        }
    }
    // Leaving the list takes the marks away again.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(paintedList(*list), unfocused);
}

void TestMainWindowKeyboard::reportButtonsNameTheirReport_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("info2") << QStringLiteral("info2")
                           << QStringLiteral(
                                  "Отчёт «В более крупных единицах...»\n"
                                  "Общая продолжительность от минут до лет");
    QTest::newRow("info3") << QStringLiteral("info3")
                           << QStringLiteral(
                                  "Отчёт «Немного статистики...»\n"
                                  "Самый короткий, самый длинный и средний трек");
}

void TestMainWindowKeyboard::reportButtonsNameTheirReport() {
    QFETCH(QString, button);
    QFETCH(QString, tip);
    Window w;
    showActive(w.mf);
    auto* info = w.child<QPushButton>(qPrintable(button));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // As a hover asks for it, before a load and after.
    for (int load = 0; load < 2; ++load) {
        const QPoint at = info->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, info->mapToGlobal(at));
        QCoreApplication::sendEvent(info, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        QToolTip::hideText();
        w.load(cyrillic::kUtf8File);
    }
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowKeyboard)
#include "test_main_window_keyboard.moc"
