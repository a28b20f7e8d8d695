// The list view on its own, over many rows in a small viewport: where the
// keys take the current row and the rows shown, that the last row can be
// reached, that a point and a cell's rectangle agree, clicks and drags, loads
// while scrolled, and the table screen readers read.

#include "gui_test_main.h"

#include "playlist/loaded_playlist.h"
#include "playlist/playlist_reader.h"
#include "qt_toolkit/list_accessible.h"
#include "qt_toolkit/qt_list_view.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>

using namespace korvelin;
using korvelin::qt_toolkit::QtListView;

namespace {

// A playlist of n tracks t1..tn, each with a length; its rows end with the
// summary rows a load adds.
QByteArray tracks(int n) {
    QByteArray bytes = "[playlist]\n";
    for (int i = 1; i <= n; ++i) {
        const QByteArray number = QByteArray::number(i);
        bytes += "Title" + number + "=t" + number + "\nLength" + number + "=" + number + "\n";
    }
    return bytes;
}

std::shared_ptr<const playlist::PlaylistRows> rowsOf(const QByteArray& bytes) {
    return playlist::parsePlaylist(bytes).rows;
}

const QStringList kHeaders{QStringLiteral("№"), QStringLiteral("Имя трека"),
                           QStringLiteral("Длительность")};

// The window's three columns over the rows of n tracks.
void fill(QtListView& view, int n) {
    view.columnHeadersAdd(kHeaders[0], 1200, QStringLiteral("tracknum"));
    view.columnHeadersAdd(kHeaders[1], 3000, QStringLiteral("trackname"));
    view.columnHeadersAdd(kHeaders[2], 1200, QStringLiteral("tracklen"));
    view.listItemsAdd(rowsOf(tracks(n)));
}

// Gives the viewport room for `rows` rows, a fraction for part of one, and
// waits until it is shown.
void showWithRoom(QtListView& view, double rows) {
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int chrome = view.height() - view.viewport()->height();
    view.resize(500, chrome + static_cast<int>(rows * view.rowHeight()));
    QCOMPARE(view.viewport()->height(), static_cast<int>(rows * view.rowHeight()));
}

int rowCount(const QtListView& view) {
    return static_cast<int>(view.listItemsCount());
}

// A row counted from the end where negative: -1 is the last row.
int fromEnd(const QtListView& view, int row) {
    return row < 0 ? rowCount(view) + row : row;
}

int topRow(const QtListView& view) {
    return view.rowAt(0);
}

QList<int> selectedRows(const QtListView& view) {
    QList<int> rows;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

void click(QtListView& view, const QModelIndex& index) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(index).center());
}

QAccessibleTableInterface* tableOf(QtListView& view) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    return list != nullptr ? list->tableInterface() : nullptr;
}

}  // namespace

class TestQtListView : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void keysMoveTheCurrentRow_data();
    void keysMoveTheCurrentRow();
    void lastRowReachable_data();
    void lastRowReachable();
    void pointsAndCellsAgree_data();
    void pointsAndCellsAgree();
    void clickAndDragSelectARow();
    void clickedRowCutAtTheBottomScrollsIn_data();
    void clickedRowCutAtTheBottomScrollsIn();
    void loadWhileScrolled();
    void accessibleTable();
    void accessibleCellsAreNotKeptPerRow();
};

void TestQtListView::keysMoveTheCurrentRow_data() {
    // Room for ten whole rows and half of another; rows counted from the end
    // where negative. The current row starts in the first column, scrolled
    // into view from the top.
    QTest::addColumn<int>("start");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("top");
    const auto keys = [](auto... k) { return QKeySequence(k...); };
    QTest::newRow("down") << 0 << keys(Qt::Key_Down) << 1 << 0 << 0;
    QTest::newRow("down past the lowest whole row") << 9 << keys(Qt::Key_Down) << 10 << 0 << 1;
    QTest::newRow("up") << 500 << keys(Qt::Key_Up) << 499 << 0 << 491;
    QTest::newRow("up at the first row") << 0 << keys(Qt::Key_Up) << 0 << 0 << 0;
    // At the end the last row sits on the bottom edge, and the top row is cut.
    QTest::newRow("down at the last row") << -1 << keys(Qt::Key_Down) << -1 << 0 << -11;
    QTest::newRow("page down") << 500 << keys(Qt::Key_PageDown) << 510 << 0 << 501;
    QTest::newRow("page up") << 500 << keys(Qt::Key_PageUp) << 490 << 0 << 490;
    QTest::newRow("page down, page up") << 3 << keys(Qt::Key_PageDown, Qt::Key_PageUp) << 3 << 0
                                        << 3;
    QTest::newRow("page up, page down")
        << 500 << keys(Qt::Key_PageUp, Qt::Key_PageDown) << 500 << 0 << 491;
    QTest::newRow("page up near the first row") << 4 << keys(Qt::Key_PageUp) << 0 << 0 << 0;
    QTest::newRow("page down near the last row") << -4 << keys(Qt::Key_PageDown) << -1 << 0 << -11;
    QTest::newRow("ctrl+end") << 0 << keys(Qt::CTRL | Qt::Key_End) << -1 << 2 << -11;
    QTest::newRow("ctrl+home") << -1 << keys(Qt::CTRL | Qt::Key_Home) << 0 << 0 << 0;
    QTest::newRow("end stays in the row") << 500 << keys(Qt::Key_End) << 500 << 2 << 491;
    QTest::newRow("end, home") << 500 << keys(Qt::Key_End, Qt::Key_Home) << 500 << 0 << 491;
    QTest::newRow("right past the last column")
        << 7 << keys(Qt::Key_Right, Qt::Key_Right, Qt::Key_Right) << 7 << 2 << 0;
    QTest::newRow("left at the first column") << 7 << keys(Qt::Key_Left) << 7 << 0 << 0;
    QTest::newRow("end, down keeps the column") << 7 << keys(Qt::Key_End, Qt::Key_Down) << 8 << 2
                                                << 0;
}

void TestQtListView::keysMoveTheCurrentRow() {
    QFETCH(int, start);
    QFETCH(QKeySequence, keys);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, top);
    QtListView view;
    fill(view, 1000);
    showWithRoom(view, 10.5);
    view.setCurrentIndex(view.model()->index(fromEnd(view, start), 0));

    QTest::keySequence(&view, keys);
    QCOMPARE(view.currentIndex().row(), fromEnd(view, row));
    QCOMPARE(view.currentIndex().column(), column);
    QCOMPARE(topRow(view), fromEnd(view, top));
    // A row is chosen whole, and the current one is shown whole.
    QCOMPARE(selectedRows(view), QList<int>{fromEnd(view, row)});
    QVERIFY(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
}

void TestQtListView::lastRowReachable_data() {
    QTest::addColumn<double>("room");   // in rows
    QTest::addColumn<int>("wholeRows");  // the rows a page turns
    QTest::newRow("ten rows and a half") << 10.5 << 10;
    QTest::newRow("ten rows exactly") << 10.0 << 10;
    QTest::newRow("one row and a half") << 1.5 << 1;
    QTest::newRow("half a row") << 0.5 << 1;
}

void TestQtListView::lastRowReachable() {
    QFETCH(double, room);
    QFETCH(int, wholeRows);
    QtListView view;
    fill(view, 300);
    showWithRoom(view, room);
    QScrollBar* bar = view.verticalScrollBar();
    const QModelIndex last = view.model()->index(rowCount(view) - 1, 0);

    // The scroll bar counts rows: at its end the last row sits on the
    // viewport's bottom edge, whole where there is room for a whole row.
    QCOMPARE(bar->maximum(), rowCount(view) - wholeRows);
    QCOMPARE(bar->pageStep(), wholeRows);
    bar->setValue(bar->maximum());
    QCOMPARE(view.visualRect(last).bottom(), view.viewport()->height() - 1);
    if (room >= 1)
        QVERIFY(view.viewport()->rect().contains(view.visualRect(last)));
    // One step short of the end it is not whole in view.
    bar->setValue(bar->maximum() - 1);
    QVERIFY(!view.viewport()->rect().contains(view.visualRect(last)));

    // A taller window shows more rows and scrolls back as far as it must.
    bar->setValue(bar->maximum());
    view.resize(view.width(), view.height() + 20 * view.rowHeight());
    QCOMPARE(bar->maximum(), rowCount(view) - view.viewport()->height() / view.rowHeight());
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(view.visualRect(last).bottom(), view.viewport()->height() - 1);
}

void TestQtListView::pointsAndCellsAgree_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("across");  // pixels scrolled to the right
    QTest::newRow("at the top") << 0 << 0;
    QTest::newRow("scrolled down") << 500 << 0;
    QTest::newRow("scrolled across") << 0 << 37;
    QTest::newRow("scrolled down and across") << 733 << 61;
}

void TestQtListView::pointsAndCellsAgree() {
    QFETCH(int, top);
    QFETCH(int, across);
    QtListView view;
    fill(view, 1000);
    showWithRoom(view, 10.5);
    // The title column wider than the viewport, so that it scrolls across.
    QHeaderView* header = view.horizontalHeader();
    header->resizeSection(1, view.viewport()->width());
    view.verticalScrollBar()->setValue(top);
    view.horizontalScrollBar()->setValue(across);
    QCOMPARE(view.horizontalScrollBar()->value(), across);
    QCOMPARE(topRow(view), top);

    // The header sits on the viewport and scrolls across with the rows.
    QCOMPARE(header->geometry().bottom() + 1, view.viewport()->geometry().top());
    QCOMPARE(header->geometry().left(), view.viewport()->geometry().left());
    QCOMPARE(header->width(), view.viewport()->width());
    QCOMPARE(header->offset(), across);

    const int h = view.rowHeight();
    for (int row = top; row <= top + 10; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = view.model()->index(row, column);
            const QRect rect = view.visualRect(index);
            QCOMPARE(rect, QRect(header->sectionPosition(column) - across, (row - top) * h,
                                 header->sectionSize(column), h));
            QCOMPARE(view.indexAt(rect.topLeft()), index);
            QCOMPARE(view.indexAt(rect.bottomRight()), index);
            QCOMPARE(view.indexAt(rect.center()), index);
            QCOMPARE(view.indexAt(rect.topLeft() - QPoint(0, 1)),
                     view.model()->index(row - 1, column));
        }
    }
}

void TestQtListView::clickAndDragSelectARow() {
    QtListView view;
    fill(view, 1000);
    showWithRoom(view, 10.5);
    view.verticalScrollBar()->setValue(200);
    QSignalSpy clicked(&view, &QAbstractItemView::clicked);
    QSignalSpy activated(&view, &QAbstractItemView::activated);
    QSignalSpy doubleClicked(&view, &QAbstractItemView::doubleClicked);

    // A click on a cell chooses its row whole, and the view does not move.
    const QModelIndex title = view.model()->index(204, 1);
    click(view, title);
    QCOMPARE(view.currentIndex(), title);
    QCOMPARE(selectedRows(view), QList<int>{204});
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 3);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().value<QModelIndex>(), title);
    QCOMPARE(topRow(view), 200);

    // Dragged down to another row, the selection follows it, one row at a time.
    const QPoint from = view.visualRect(view.model()->index(202, 0)).center();
    const QPoint to = view.visualRect(view.model()->index(207, 2)).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(selectedRows(view), QList<int>{207});
    QCOMPARE(view.currentIndex().row(), 207);

    // A double click and Return report the cell, as any item view does.
    // (A double click comes after the press and release of its first click.)
    const QModelIndex length = view.model()->index(209, 2);
    click(view, length);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                       view.visualRect(length).center());
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(doubleClicked.first().first().value<QModelIndex>(), length);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(activated.last().first().value<QModelIndex>(), view.currentIndex());

    // Below the last row and right of the last column there is no row to
    // choose: a click there chooses none, as in a table view.
    view.listItemsAdd(rowsOf(tracks(3)));
    QCoreApplication::processEvents();
    const QModelIndex last = view.model()->index(rowCount(view) - 1, 2);
    const QPoint below = view.visualRect(last).bottomLeft() + QPoint(2, 2);
    const QPoint right = view.visualRect(last).topRight() + QPoint(2, 2);
    for (const QPoint& empty : {below, right}) {
        click(view, last);
        QCOMPARE(selectedRows(view), QList<int>{last.row()});
        QVERIFY(view.viewport()->rect().contains(empty));
        QVERIFY(!view.indexAt(empty).isValid());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
        QVERIFY(selectedRows(view).isEmpty());
    }
}

void TestQtListView::clickedRowCutAtTheBottomScrollsIn_data() {
    QTest::addColumn<bool>("scrolledMeanwhile");
    QTest::newRow("left alone") << false;
    QTest::newRow("scrolled by the user meanwhile") << true;
}

void TestQtListView::clickedRowCutAtTheBottomScrollsIn() {
    QFETCH(bool, scrolledMeanwhile);
    // The moment a double click may take, made short.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    QtListView view;
    fill(view, 1000);
    showWithRoom(view, 10.5);
    view.verticalScrollBar()->setValue(100);

    // The half-shown row is chosen at once and scrolled in a moment later,
    // unless the user scrolled elsewhere in that moment.
    const QModelIndex cut = view.model()->index(110, 1);
    click(view, cut);
    QCOMPARE(view.currentIndex(), cut);
    QCOMPARE(topRow(view), 100);
    if (scrolledMeanwhile) {
        view.verticalScrollBar()->setValue(300);
        // Something that must not happen can only be waited out.
        QTest::qWait(300);
        QCOMPARE(topRow(view), 300);
    } else {
        QTRY_COMPARE(topRow(view), 101);
    }
    QApplication::setDoubleClickInterval(interval);
}

void TestQtListView::loadWhileScrolled() {
    QtListView view;
    fill(view, 1000);
    showWithRoom(view, 10.5);
    view.showRow(520);
    QVERIFY(topRow(view) > 500);

    // A shorter load keeps the view where it can, at its last page.
    view.listItemsAdd(rowsOf(tracks(30)));
    QCoreApplication::processEvents();
    QCOMPARE(view.verticalScrollBar()->maximum(), rowCount(view) - 10);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QVERIFY(!view.currentIndex().isValid());
    QVERIFY(!view.selectionModel()->hasSelection());
    const QModelIndex last = view.model()->index(rowCount(view) - 1, 1);
    QCOMPARE(view.visualRect(last).bottom(), view.viewport()->height() - 1);
    QCOMPARE(view.indexAt(view.visualRect(last).center()), last);
    QVERIFY(!view.viewport()->grab().isNull());

    // Cleared, there is nothing to point at or scroll; the columns stay.
    view.listItemsClear();
    QCoreApplication::processEvents();
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QCOMPARE(view.rowAt(0), -1);
    QVERIFY(!view.indexAt(QPoint(5, 5)).isValid());
    QCOMPARE(view.horizontalHeader()->count(), 3);
    QVERIFY(!view.viewport()->grab().isNull());
    QTest::keyClick(&view, Qt::Key_Down);
    QVERIFY(!view.currentIndex().isValid());

    // The next load starts at the top.
    view.listItemsAdd(rowsOf(tracks(1000)));
    QCoreApplication::processEvents();
    QCOMPARE(topRow(view), 0);
    QCOMPARE(view.verticalScrollBar()->maximum(), rowCount(view) - 10);
}

void TestQtListView::accessibleTable() {
    QtListView view;
    view.setAccessibleName(QStringLiteral("Треки"));
    fill(view, 40);
    showWithRoom(view, 10.5);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(list != nullptr);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Треки"));
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table != nullptr);

    // Its counts, its headers, first as children and then the cells.
    QCOMPARE(table->rowCount(), rowCount(view));
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(list->childCount(), (rowCount(view) + 1) * 3);
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(table->columnDescription(column), kHeaders[column]);
        QAccessibleInterface* header = list->child(column);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), kHeaders[column]);
    }
    QAccessibleInterface* cell = table->cellAt(6, 1);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("t7"));
    QCOMPARE(list->child(7 * 3 + 1), cell);
    QCOMPARE(list->indexOfChild(cell), 7 * 3 + 1);
    // The child the list names in its focus and selection events.
    QCOMPARE(list->child(qt_toolkit::listAccessibleChild(view, 6, 1)), cell);
    QCOMPARE(cell->parent(), list);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    QCOMPARE(place->rowIndex(), 6);
    QCOMPARE(place->columnIndex(), 1);
    QCOMPARE(place->columnHeaderCells().value(0)->text(QAccessible::Name), kHeaders[1]);
    QVERIFY(table->cellAt(rowCount(view), 0) == nullptr);

    // Where a cell is on the screen, and what is at a point.
    const QRect onScreen = view.visualRect(view.model()->index(6, 1))
                               .translated(view.viewport()->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(cell->rect(), onScreen);
    QCOMPARE(list->childAt(onScreen.center().x(), onScreen.center().y()), cell);
    const QPoint onHeader = view.horizontalHeader()->viewport()->mapToGlobal(
        QPoint(view.horizontalHeader()->sectionViewportPosition(2) + 3, 3));
    QCOMPARE(list->childAt(onHeader.x(), onHeader.y()), list->child(2));

    // The selected row, the current cell, and a row chosen by the reader.
    QVERIFY(table->selectedRows().isEmpty());
    view.selectRow(6);
    QCOMPARE(table->selectedRows(), QList<int>{6});
    QCOMPARE(table->selectedCellCount(), 3);
    QVERIFY(cell->state().selected);
    QCOMPARE(list->focusChild(), table->cellAt(6, 0));
    QVERIFY(table->selectRow(9));
    QCOMPARE(selectedRows(view), QList<int>{9});
    QVERIFY(!table->unselectRow(9));  // the last chosen row stays, as for the user
    QVERIFY(!cell->state().selected);

    // A marked row's tip is the description of its cells.
    view.setMarks({9}, [](std::size_t) { return QStringLiteral("Файл не найден"); });
    QCOMPARE(table->cellAt(9, 1)->text(QAccessible::Description), QStringLiteral("Файл не найден"));
    QCOMPARE(table->cellAt(8, 1)->text(QAccessible::Description), QString());
}

void TestQtListView::accessibleCellsAreNotKeptPerRow() {
    QtListView view;
    fill(view, 3000);
    showWithRoom(view, 10.5);
    QAccessibleTableInterface* table = tableOf(view);
    QVERIFY(table != nullptr);
    const QAccessible::Id shown = QAccessible::uniqueId(table->cellAt(3, 1));
    const QAccessible::Id far = QAccessible::uniqueId(table->cellAt(2500, 1));
    // A reader walking every row: the cells read go again, those shown stay.
    for (int row = 0; row < rowCount(view); ++row)
        QCOMPARE(table->cellAt(row, 0)->text(QAccessible::Name),
                 view.model()->index(row, 0).data().toString());
    QVERIFY(QAccessible::accessibleInterface(far) == nullptr);
    QCOMPARE(QAccessible::accessibleInterface(shown), table->cellAt(3, 1));

    // After a load the table reads the new rows.
    view.listItemsAdd(rowsOf(tracks(5)));
    QAccessibleInterface* cell = table->cellAt(1, 1);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("t2"));
    QCOMPARE(table->rowCount(), rowCount(view));
    QVERIFY(table->cellAt(100, 1) == nullptr);
}

KORVELIN_GUI_TEST_MAIN(TestQtListView)
#include "test_qt_list_view.moc"
