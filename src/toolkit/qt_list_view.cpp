/*
 * Presents the playlist rows in a QTableView whose contents live in a PlaylistModel that the view
 * owns. Calls for columns, rows and colours go on to the model, while sizes, scrolling and
 * painting are handled by the view. Widths come in and go out in twips and are converted to and
 * from pixels here. Row numbers arrive as size_t and are checked against the row count before they
 * are narrowed to the model's int.
 */
#include "qt_list_view.h"

#include "playlist_model.h"
#include "twips.h"

#include <QEvent>
#include <QHeaderView>

namespace korvelin::toolkit {

QtListView::QtListView(QWidget* parent) : QTableView(parent), model_(new PlaylistModel(this)) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);  // rows are addressed by the order they were added in
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    updateRowHeight();
}

// Rows are measured in the bold font, so a row drawn bold fits the common height. The minimum
// section size drops to 1 first, because Qt would raise a smaller default height to the style's
// minimum.
void QtListView::updateRowHeight() {
    QFont bold = font();
    bold.setBold(true);
    model_->setBoldFont(bold);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(bold).height() + 2);
}

void QtListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    QTableView::changeEvent(event);
}

// The model gains the column first, so that its section exists and is the last one when it is
// resized. A width of 1500 twips becomes 100 pixels.
void QtListView::columnHeadersAdd(const QString& text, double widthTwips, const QString& key) {
    model_->addColumn(text, key);
    horizontalHeader()->resizeSection(model_->columnCount() - 1, twipsToPixels(widthTwips));
}

double QtListView::widthTwips() const {
    return pixelsToTwips(width());
}

void QtListView::listItemsClear() {
    model_->clear();
}

void QtListView::listItemsAdd(std::shared_ptr<const PlaylistRows> rows) {
    model_->setRows(std::move(rows));
}

std::size_t QtListView::listItemsCount() const {
    return static_cast<std::size_t>(model_->rowCount());
}

void QtListView::setSubItemForeColor(std::size_t row, int subItem, Color color) {
    if (row < listItemsCount())
        model_->setCellColor(static_cast<int>(row), subItem, color);
}

void QtListView::ensureVisible(std::size_t row) {
    // Scrolls only: the selection and the focus stay where they are.
    if (row >= listItemsCount())
        return;
    // Rows handed in just now are not laid out yet; the scroll range must be.
    executeDelayedItemsLayout();
    updateGeometries();
    // Moves only as far as needed, and not at all for a row in full view. Aiming at column 0 also
    // brings back a first column that was scrolled out sideways.
    scrollTo(model_->index(static_cast<int>(row), 0), QAbstractItemView::EnsureVisible);
}

void QtListView::setForeColor(Color color) {
    model_->setTextColor(color);
}

// Paints before returning, where update() would wait for the event loop.
void QtListView::refresh() {
    viewport()->repaint();
}

QString QtListView::columnKey(int column) const {
    return model_->columnKey(column);
}

}  // namespace korvelin::toolkit
