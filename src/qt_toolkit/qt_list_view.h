#pragma once

#include "toolkit/toolkit.h"

#include <QAbstractItemView>
#include <QBasicTimer>
#include <QPersistentModelIndex>

#include <cstdint>
#include <functional>
#include <vector>

class QBitArray;
class QHeaderView;

namespace korvelin::qt_toolkit {

using playlist::PlaylistRows;

class PlaylistModel;

// The list on Qt: a report list over our own model. Every row has the same
// height, so a row's place is computed from its number and nothing is kept per
// row: a million rows fill and paint at once, and a few million cost the view
// no memory. The vertical scroll bar counts rows, the horizontal one pixels.
class QtListView : public QAbstractItemView, public toolkit::ListView {
    Q_OBJECT
  public:
    explicit QtListView(QWidget* parent = nullptr);
    ~QtListView() override;
    QtListView(const QtListView&) = delete;
    QtListView& operator=(const QtListView&) = delete;

    void columnHeadersAdd(const QString& text, double widthTwips, const QString& key) override;
    double widthTwips() const override;
    void listItemsClear() override;
    void listItemsAdd(std::shared_ptr<const PlaylistRows> rows) override;
    std::size_t listItemsCount() const override;
    void setSubItemForeColor(std::size_t row, int subItem, toolkit::Color color) override;
    void ensureVisible(std::size_t row) override;
    void setForeColor(toolkit::Color color) override;
    void refresh() override;

    QString columnKey(int column) const;

    // Puts the selected row on the clipboard as one line of tab-separated
    // cells; does nothing when no row is selected.
    void copySelectedRow();
    // Whether a cell shows less than its whole text: elided at its column's
    // current width, or cut for length.
    bool isCellShortened(const QModelIndex& index) const;
    // Marks rows with the style's warning icon and a tip (see
    // PlaylistModel::setMarks); an empty list takes the marks away.
    void setMarks(std::vector<std::uint32_t> rows, std::function<QString(std::size_t)> tipOf);
    // Selects a row, makes it current and scrolls it into view.
    void showRow(std::size_t row);
    // The same, and brings the list's window forward with the focus on the
    // list: where a report sends the user to the row it names.
    void showRowInFront(std::size_t row);
    // Selects a row whole and makes its first shown cell current, without
    // scrolling.
    void selectRow(int row);

    // The column headers above the rows, in the viewport's top margin.
    QHeaderView* horizontalHeader() const { return header_; }
    // The one height of every row.
    int rowHeight() const { return rowHeight_; }
    // The row at a height in the viewport's coordinates, which may lie outside
    // it; -1 above the first row and below the last.
    int rowAt(int y) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    int sizeHintForColumn(int column) const override;

  protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    QSize viewportSizeHint() const override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void updateRowHeight();
    // How far the rows are scrolled up, in pixels, for the scroll bar's row.
    std::int64_t scrolledOffset() const;
    // Takes that offset after the scroll range or the viewport changed.
    void takeScrolledOffset();
    // Where a row starts in the viewport, far outside it too.
    std::int64_t rowTop(int row) const;
    int rowAtY(std::int64_t y) const;
    // The rows first to last across the columns first to last, as the viewport
    // shows them; coordinates far outside it are held at a distance.
    QRect rowsRect(int first, int last, int firstColumn, int lastColumn) const;
    // The row a page up or down from a row, as a table view takes it.
    int pageUpFrom(int row) const;
    int pageDownFrom(int row) const;
    void paintRows(QPainter& painter, const QRegion& region, const QPoint& offset);
    // The cells of the rows cells.top() to cells.bottom() in the columns
    // cells.left() to cells.right(), each once: drawn marks those painted.
    void paintCells(QPainter& painter, QStyleOptionViewItem& option, const QRect& cells,
                    const QPoint& offset, QBitArray& drawn, int firstShown);
    void drawCell(QPainter& painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;
    void paintFocus(QPainter& painter) const;
    void columnResized(int column);
    void resizeColumnToContents(int column);
    void setHover(const QPoint& at);

    PlaylistModel* model_;
    QHeaderView* header_;
    int rowHeight_ = 1;
    // The pixels the rows are scrolled up: the scroll bar's row times the
    // height, or at its end what puts the last row on the bottom edge.
    std::int64_t offset_ = 0;
    QPersistentModelIndex hover_;
    bool inGeometries_ = false;
    // A column's width changes while the user drags its edge: the scroll range
    // follows on release, so the edge stays under the pointer.
    bool headerPressed_ = false;
    // A clicked row half out of view is scrolled in a moment later, unless a
    // double click, a key or the user's own scrolling comes first.
    QBasicTimer pressScroll_;
    QPersistentModelIndex pressed_;
    bool geometriesPending_ = false;
};

}  // namespace korvelin::qt_toolkit
