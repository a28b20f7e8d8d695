#include "qt_list_view.h"

#include "playlist_model.h"
#include "toolkit/twips.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace korvelin::qt_toolkit {

namespace {

// While some rows carry a mark, the numbers of the others leave the mark's
// room too, so that every number starts at the same place.
class MarkRoomDelegate : public QStyledItemDelegate {
  public:
    MarkRoomDelegate(const PlaylistModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        const QSize wanted = option->decorationSize;
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0 || !model_.hasMarks() ||
            option->features.testFlag(QStyleOptionViewItem::HasDecoration))
            return;
        // The size the mark gets, with no icon to paint.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = model_.markIcon().actualSize(wanted);
    }

  private:
    const PlaylistModel& model_;
};

}  // namespace

QtListView::QtListView(QWidget* parent) : QTableView(parent), model_(new PlaylistModel(this)) {
    setModel(model_);
    setItemDelegate(new MarkRoomDelegate(*model_, this));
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
    // Tab leaves the list as it leaves any other control; the arrows move in it.
    setTabKeyNavigation(false);
    updateRowHeight();
}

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

void QtListView::columnHeadersAdd(const QString& text, double widthTwips, const QString& key) {
    if (!model_->addColumn(text, key))
        return;
    horizontalHeader()->resizeSection(model_->columnCount() - 1,
                                      toolkit::twipsToPixels(widthTwips));
}

double QtListView::widthTwips() const {
    return toolkit::pixelsToTwips(width());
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

void QtListView::setSubItemForeColor(std::size_t row, int subItem, toolkit::Color color) {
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
    scrollTo(model_->index(static_cast<int>(row), 0), QAbstractItemView::EnsureVisible);
}

void QtListView::setForeColor(toolkit::Color color) {
    model_->setTextColor(color);
}

void QtListView::refresh() {
    viewport()->repaint();
}

QString QtListView::columnKey(int column) const {
    return model_->columnKey(column);
}

void QtListView::setMarks(std::vector<std::uint32_t> rows,
                          std::function<QString(std::size_t)> tipOf) {
    model_->setMarks(std::move(rows), std::move(tipOf),
                     style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this));
}

void QtListView::showRow(std::size_t row) {
    if (row >= listItemsCount())
        return;
    executeDelayedItemsLayout();
    updateGeometries();
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void QtListView::showRowInFront(std::size_t row) {
    showRow(row);
    window()->raise();
    window()->activateWindow();
    setFocus();
}

void QtListView::copySelectedRow() {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(model_->rowText(selected.first().row()));
}

bool QtListView::isCellShortened(const QModelIndex& index) const {
    if (!index.isValid())
        return false;
    if (model_->isCut(index))
        return true;
    // The room the delegate gives the text, as the style lays out a cell.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        option.font = font.value<QFont>();
    const QWidget* widget = this;
    QRect room = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
    room.adjust(margin, 0, -margin, 0);
    return QFontMetrics(option.font).horizontalAdvance(option.text) > room.width();
}

bool QtListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    // A cell that shows its whole text needs no tip.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A marked row tells its mark anywhere on it, and a shortened cell's text below.
    if (QString mark = model_->markTip(index.row()); index.isValid() && !mark.isEmpty()) {
        if (isCellShortened(index))
            mark += QLatin1Char('\n') + index.data(Qt::DisplayRole).toString();
        QToolTip::showText(help->globalPos(), mark, viewport(), visualRect(index));
        return true;
    }
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty() || !isCellShortened(index)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    return true;
}

void QtListView::keyPressEvent(QKeyEvent* event) {
    // The view's own copy would take the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        copySelectedRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void QtListView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!hasFocus())
        return;
    // The style marks the focused cell too faintly on the list's colours: the
    // focus is a frame round the rows, and the current row is outlined, both in
    // the text colour.
    QPainter painter(viewport());
    const QColor color = palette().color(QPalette::Text);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2));
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QRect row = visualRect(current.siblingAtColumn(0)) |
                      visualRect(current.siblingAtColumn(model_->columnCount() - 1));
    painter.setPen(QPen(color, 1));
    painter.drawRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5));
}

void QtListView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // A scroll moves the painted frame with the rows; it must stay at the edges.
    if (hasFocus())
        viewport()->update();
}

void QtListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The outline spans the row, not just the cell the view repaints.
    viewport()->update();
}

}  // namespace korvelin::qt_toolkit
