/*
 * Presents the list to assistive technology as a table whose children are its cells, numbered row
 * by row with the header first. Qt gets the table from the installed factory, and the table makes
 * cells when they are asked for and keeps them by row and column. A cell holds just its place and
 * looks up text, position and state in the list at each question, so it can be dropped and made
 * again. child(), indexOfChild() and listAccessibleChild() must agree on the numbering.
 */
#include "list_accessible.h"

#include "qt_list_view.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>

#include <cstdint>
#include <limits>

namespace korvelin::qt_toolkit {

namespace {

// A cell of the list, or with row -1 a header cell: it reads the model when
// asked, so a cell outlives any change of the rows' texts.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    CellAccessible(QtListView* list, int row, int column)
        : list_(list), row_(row), column_(column) {}

    bool isHeader() const { return row_ < 0; }

    bool isValid() const override {
        // Row -1 passes whatever the number of rows, so the header of an empty list is still
        // valid. The pointer becomes null when the list is destroyed, and a cell that is still
        // held then answers as invalid.
        return list_ && row_ < list_->model()->rowCount() &&
               column_ < list_->model()->columnCount();
    }
    // There is no QObject behind a cell, so QAccessible can find it again only by the id it was
    // registered under.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Asked for anew instead of stored, so a cell does not hold a pointer to a table that may
        // be gone.
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override {
        return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QString text(QAccessible::Text text) const override {
        if (!isValid() || (text != QAccessible::Name && text != QAccessible::Description))
            return {};
        // A name the model does not give falls back on the displayed text; a missing description
        // stays empty, so the same text is not read out twice.
        const int role = text == QAccessible::Name ? Qt::AccessibleTextRole
                                                   : Qt::AccessibleDescriptionRole;
        const QAbstractItemModel& model = *list_->model();
        if (isHeader()) {
            const QString given = model.headerData(column_, Qt::Horizontal, role).toString();
            return given.isEmpty() && text == QAccessible::Name
                       ? model.headerData(column_, Qt::Horizontal).toString()
                       : given;
        }
        const QModelIndex index = model.index(row_, column_);
        const QString given = index.data(role).toString();
        return given.isEmpty() && text == QAccessible::Name ? index.data().toString() : given;
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        if (isHeader()) {
            const QHeaderView& header = *list_->horizontalHeader();
            // The section's position already takes horizontal scrolling into account. The result
            // is in screen coordinates, as accessibility clients expect.
            return QRect(header.sectionViewportPosition(column_), 0, header.sectionSize(column_),
                         header.height())
                .translated(header.viewport()->mapToGlobal(QPoint(0, 0)));
        }
        // The view gives a null rectangle for a cell it does not lay out; that is passed on as it
        // is, not moved to the viewport's corner.
        const QRect shown = list_->visualRect(list_->model()->index(row_, column_));
        return shown.isNull() ? QRect()
                              : shown.translated(list_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (isHeader()) {
            state.invisible = !list_->horizontalHeader()->isVisible();
            state.disabled = !list_->horizontalHeader()->isEnabled();
            return state;
        }
        const QRect onScreen = list_->rect().translated(list_->mapToGlobal(QPoint(0, 0)));
        // Both rectangles are in screen coordinates. A cell partly in view counts as visible, and
        // one with a null rectangle as invisible.
        state.invisible = !onScreen.intersects(rect());
        const QModelIndex index = list_->model()->index(row_, column_);
        state.selected = list_->selectionModel()->isSelected(index);
        state.focused = list_->currentIndex() == index;
        if (index.flags().testFlag(Qt::ItemIsSelectable)) {
            state.selectable = true;
            state.focusable = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the caller turns the void pointer straight back into the table cell
        // interface, which is the second base and does not start where the object does. A header
        // cell does not offer that interface, having no row in the table.
        if (type == QAccessible::TableCellInterface && !isHeader())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        return isValid() && list_->selectionModel()->isSelected(list_->model()->index(row_, column_));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    QPointer<QtListView> list_;
    int row_;
    int column_;
};

class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit ListAccessible(QtListView* list) : QAccessibleWidget(list, QAccessible::Table) {}
    // Registered cells belong to QAccessible and would outlive the table if they were not deleted
    // by id here.
    ~ListAccessible() override { forgetCells(false); }
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    // The cast relies on the factory, which makes this class for a QtListView alone.
    QtListView& list() const { return *static_cast<QtListView*>(widget()); }
    QAbstractItemModel& model() const { return *list().model(); }

    // The cell at a row and column, made on first asking; row -1 is the header.
    QAccessibleInterface* cellOf(int row, int column) const;

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override {
        // The header counts as one more row. The product is taken in 64 bits, as it can pass the
        // range of int: 500,000,000 rows of 5 columns make 2,500,000,005 cells, which is cut to
        // 2,147,483,647.
        const std::int64_t cells = (std::int64_t{model().rowCount()} + 1) * model().columnCount();
        return static_cast<int>(std::min<std::int64_t>(cells, std::numeric_limits<int>::max()));
    }
    QAccessibleInterface* child(int index) const override {
        const int columns = model().columnCount();
        if (index < 0 || index >= childCount() || columns == 0)
            return nullptr;
        // With 5 columns, children 0 to 4 are the header, and child 12 is row 12 / 5 - 1 = 1,
        // column 12 % 5 = 2.
        return cellOf(index / columns - 1, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const CellAccessible*>(child);
        // A cell of another list has a different parent and is no child here.
        if (cell == nullptr || cell->parent() != this)
            return -1;
        return listAccessibleChild(list(), cell->rowIndex(), cell->columnIndex());
    }
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override {
        // The focus follows the view's current cell, which need not be selected.
        const QModelIndex current = list().currentIndex();
        return current.isValid() ? cellOf(current.row(), current.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Row -1 is refused here, unlike in child(): the table interface counts the model's rows
        // alone, and a header is reached through columnHeaderCells().
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return cellOf(row, column);
    }
    int selectedCellCount() const override {
        return static_cast<int>(list().selectionModel()->selectedIndexes().size());
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : list().selectionModel()->selectedIndexes())
            cells.append(cellOf(index.row(), index.column()));
        return cells;
    }
    QString columnDescription(int column) const override {
        return model().headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override {
        return static_cast<int>(list().selectionModel()->selectedColumns().size());
    }
    int selectedRowCount() const override {
        return static_cast<int>(list().selectionModel()->selectedRows().size());
    }
    int columnCount() const override { return model().columnCount(); }
    int rowCount() const override { return model().rowCount(); }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        for (const QModelIndex& index : list().selectionModel()->selectedColumns())
            columns.append(index.column());
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : list().selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return list().selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override {
        return list().selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override {
        const QModelIndex index = model().index(row, 0);
        if (!index.isValid())
            return false;
        // One row at a time, as the user selects.
        list().clearSelection();
        list().selectionModel()->select(index,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectRow(int row) override {
        const QModelIndex index = model().index(row, 0);
        // The user cannot take the last selected row away either.
        if (!index.isValid() || selectedRowCount() == 1)
            return false;
        list().selectionModel()->select(index,
                                        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    // Selection goes by whole rows, so the column requests report that nothing was done.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // A cell reads its text when asked; only its place can go stale.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetCells(false);
    }

  private:
    // Cells kept before those off the screen are let go.
    static constexpr qsizetype kMostCells = 1024;

    // The row is raised by one so that the header's -1 becomes 0 and the upper half is never
    // negative. Row 2, column 3 gives 3 in the upper 32 bits and 3 in the lower; forgetCells()
    // takes the row back out the same way.
    static std::uint64_t keyOf(int row, int column) {
        return std::uint64_t{static_cast<std::uint32_t>(row + 1)} << 32 |
               static_cast<std::uint32_t>(column);
    }
    // Lets the cells go, or with keepShown those of the header, of the rows
    // on the screen and of the current row stay.
    void forgetCells(bool keepShown) const;

    // Ids and not pointers, so that a cell QAccessible has already deleted is noticed on the next
    // lookup. Mutable because the const queries of the interface make cells as they go.
    mutable QHash<std::uint64_t, QAccessible::Id> cells_;
};

// Defined down here because it needs the whole of ListAccessible.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    if (!isValid() || isHeader())
        return {};
    auto* table = dynamic_cast<ListAccessible*>(parent());
    return table != nullptr ? QList<QAccessibleInterface*>{table->cellOf(-1, column_)}
                            : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* ListAccessible::cellOf(int row, int column) const {
    const std::uint64_t key = keyOf(row, column);
    // An id with no interface behind it any more falls through, and the insertion below replaces
    // it under the same key.
    if (const auto it = cells_.constFind(key); it != cells_.constEnd())
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(it.value()))
            return kept;
    // Room is made before the new cell exists, so it cannot be dropped by its own insertion. The
    // limit is a soft one: if all the kept cells are on the screen, none goes and the number grows
    // past it.
    if (cells_.size() >= kMostCells)
        forgetCells(true);
    auto* cell = new CellAccessible(&list(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

void ListAccessible::forgetCells(bool keepShown) const {
    // The list is not asked when all go: that happens as it is destroyed.
    int top = 0;
    int bottom = -1;
    int current = -1;
    if (keepShown) {
        // rowAt() gives -1 where there is no row. When the rows end above the bottom edge, as 10
        // rows do in a view with room for 30, the last row, 9, is taken as the bottom. In an empty
        // list both ends are -1, and no data row lies between them.
        top = list().rowAt(0);
        const int lastShown = list().rowAt(list().viewport()->height());
        bottom = lastShown >= 0 ? lastShown : model().rowCount() - 1;
        current = list().currentIndex().row();
    }
    for (auto it = cells_.begin(); it != cells_.end();) {
        // Undoes keyOf(): an upper half of 0 is the header, row -1.
        const int row = static_cast<int>(it.key() >> 32) - 1;
        const bool shown = row < 0 || row == current || (row >= top && row <= bottom);
        if (keepShown && shown) {
            ++it;
            continue;
        }
        // The cell is deleted through its id, which also takes it out of QAccessible's own
        // register. erase() then gives the next entry, so the loop steps forward itself only past
        // a cell it keeps.
        QAccessible::deleteAccessibleInterface(it.value());
        it = cells_.erase(it);
    }
}

QAccessibleInterface* ListAccessible::childAt(int x, int y) const {
    const QPoint global(x, y);
    const QHeaderView& header = *list().horizontalHeader();
    const QPoint onHeader = header.viewport()->mapFromGlobal(global);
    // The header is tried first, as it lies outside the viewport of the rows. Its logical index is
    // the model's column even when the user has moved the sections; it is -1 past the last one.
    if (header.isVisible() && header.viewport()->rect().contains(onHeader)) {
        const int column = header.logicalIndexAt(onHeader.x());
        return column >= 0 ? cellOf(-1, column) : nullptr;
    }
    const QPoint onRows = list().viewport()->mapFromGlobal(global);
    if (!list().viewport()->rect().contains(onRows))
        return nullptr;
    const QModelIndex index = list().indexAt(onRows);
    return index.isValid() ? cellOf(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* listFactory(const QString& key, QObject* object) {
    // Qt tries the class names of an object from its own class up through its bases. Null for
    // other names lets Qt go on to its other factories, and a class derived from the list is still
    // served when its base's name comes up.
    if (key != QLatin1String(QtListView::staticMetaObject.className()))
        return nullptr;
    auto* list = qobject_cast<QtListView*>(object);
    return list != nullptr ? new ListAccessible(list) : nullptr;
}

}  // namespace

void installListAccessibleFactory() {
    // The static's initialiser runs once, however many times the function is called.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int listAccessibleChild(const QtListView& list, int row, int column) {
    // The counterpart of child(): with 5 columns, row 0, column 2 is (0 + 1) * 5 + 2 = 7, and a
    // header cell's number is its column. A number beyond int gives -1, the same answer as for no
    // child.
    const std::int64_t child =
        (std::int64_t{row} + 1) * list.model()->columnCount() + column;
    return child <= std::numeric_limits<int>::max() ? static_cast<int>(child) : -1;
}

}  // namespace korvelin::qt_toolkit
