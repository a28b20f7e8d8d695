#include "qt_list_view.h"

#include "list_accessible.h"
#include "playlist_model.h"
#include "toolkit/twips.h"

#include <QAccessible>
#include <QApplication>
#include <QBitArray>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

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

// Rows a few thousand million pixels away cannot be placed in a QRect; their
// places are held this far out, where no viewport reaches and QRect's
// arithmetic stays exact.
constexpr std::int64_t kFar = std::int64_t{1} << 28;

int heldNear(std::int64_t y) {
    return static_cast<int>(std::clamp(y, -kFar, kFar));
}

// Division rounding towards minus infinity, as positions above the top row need.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

QtListView::QtListView(QWidget* parent)
    : QAbstractItemView(parent),
      model_(new PlaylistModel(this)),
      header_(new QHeaderView(Qt::Horizontal, this)) {
    installListAccessibleFactory();
    // The header a table view gives its columns.
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setFirstSectionMovable(true);
    header_->setModel(model_);
    QAbstractItemView::setModel(model_);
    setItemDelegate(new MarkRoomDelegate(*model_, this));
    connect(header_, &QHeaderView::sectionResized, this,
            [this](int column, int, int) { columnResized(column); });
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] {
        updateGeometries();
        header_->setOffset(horizontalScrollBar()->value());
        viewport()->update();
    });
    connect(header_, &QHeaderView::geometriesChanged, this, &QtListView::updateGeometries);
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            &QtListView::resizeColumnToContents);
    header_->viewport()->installEventFilter(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab leaves the list as it leaves any other control; the arrows move in it.
    setTabKeyNavigation(false);
    updateRowHeight();
}

QtListView::~QtListView() {
    // The header outlives this part of the view: hidden as the widget goes, it
    // would call the view back.
    disconnect(header_, nullptr, this, nullptr);
    header_->viewport()->removeEventFilter(this);
}

void QtListView::setSelectionModel(QItemSelectionModel* selectionModel) {
    header_->setSelectionModel(selectionModel);
    QAbstractItemView::setSelectionModel(selectionModel);
}

void QtListView::updateRowHeight() {
    QFont bold = font();
    bold.setBold(true);
    model_->setBoldFont(bold);
    rowHeight_ = std::max(1, QFontMetrics(bold).height() + 2);
}

void QtListView::changeEvent(QEvent* event) {
    // The base class lays the rows out again, at the new height.
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    QAbstractItemView::changeEvent(event);
}

void QtListView::columnHeadersAdd(const QString& text, double widthTwips, const QString& key) {
    if (!model_->addColumn(text, key))
        return;
    header_->resizeSection(model_->columnCount() - 1, toolkit::twipsToPixels(widthTwips));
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

void QtListView::selectRow(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, header_->logicalIndexAt(0));
    if (!index.isValid())
        return;
    const QItemSelectionModel::SelectionFlags command = selectionCommand(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(index, index), command | QItemSelectionModel::Rows);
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

// Geometry: a row's place is its number times the height, less the pixels scrolled.

std::int64_t QtListView::scrolledOffset() const {
    const QScrollBar* bar = verticalScrollBar();
    // At the end the last row sits on the viewport's bottom edge and the top
    // row may be cut, as in a table view.
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        return std::int64_t{model_->rowCount()} * rowHeight_ - viewport()->height();
    return std::int64_t{bar->value()} * rowHeight_;
}

void QtListView::takeScrolledOffset() {
    const std::int64_t offset = scrolledOffset();
    if (offset == offset_)
        return;
    offset_ = offset;
    viewport()->update();
}

std::int64_t QtListView::rowTop(int row) const {
    return std::int64_t{row} * rowHeight_ - offset_;
}

int QtListView::rowAtY(std::int64_t y) const {
    const std::int64_t row = floorDiv(offset_ + y, rowHeight_);
    return row >= 0 && row < model_->rowCount() ? static_cast<int>(row) : -1;
}

int QtListView::rowAt(int y) const {
    return rowAtY(y);
}

QRect QtListView::rowsRect(int first, int last, int firstColumn, int lastColumn) const {
    const int left = header_->sectionViewportPosition(firstColumn);
    const int right =
        header_->sectionViewportPosition(lastColumn) + header_->sectionSize(lastColumn);
    return {QPoint(left, heldNear(rowTop(first))),
            QPoint(right - 1, heldNear(rowTop(last) + rowHeight_ - 1))};
}

QRect QtListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || isIndexHidden(index))
        return {};
    // After a load the scroll range is laid out first, as for a table view.
    const_cast<QtListView*>(this)->executeDelayedItemsLayout();
    return {header_->sectionViewportPosition(index.column()), heldNear(rowTop(index.row())),
            header_->sectionSize(index.column()), rowHeight_};
}

QModelIndex QtListView::indexAt(const QPoint& point) const {
    const_cast<QtListView*>(this)->executeDelayedItemsLayout();
    const int row = rowAt(point.y());
    const int column = header_->logicalIndexAt(point.x());
    return row >= 0 && column >= 0 ? model_->index(row, column) : QModelIndex();
}

int QtListView::horizontalOffset() const {
    return header_->offset();
}

int QtListView::verticalOffset() const {
    // The base class adds it to points and takes it away again: past half
    // what an int holds it stops growing, so that the sum cannot overflow.
    constexpr std::int64_t most = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::min(offset_, most));
}

bool QtListView::isIndexHidden(const QModelIndex& index) const {
    return header_->isSectionHidden(index.column());
}

void QtListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model_ || isIndexHidden(index))
        return;
    // Across, by pixels.
    const int viewportWidth = viewport()->width();
    const int left = header_->sectionPosition(index.column());
    const int width = header_->sectionSize(index.column());
    const int shownLeft = left - header_->offset();
    if (hint == PositionAtCenter)
        horizontalScrollBar()->setValue(left - (viewportWidth - width) / 2);
    else if (shownLeft < 0 || width > viewportWidth)
        horizontalScrollBar()->setValue(left);
    else if (shownLeft + width > viewportWidth)
        horizontalScrollBar()->setValue(left - viewportWidth + width);
    // Down, by rows.
    const int viewportHeight = viewport()->height();
    const int row = index.row();
    if (rowTop(row) < 0 || rowHeight_ > viewportHeight) {
        if (hint == EnsureVisible)
            hint = PositionAtTop;
    } else if (rowTop(row) + rowHeight_ > viewportHeight) {
        if (hint == EnsureVisible)
            hint = PositionAtBottom;
    }
    if (hint == PositionAtTop) {
        verticalScrollBar()->setValue(row);
    } else if (hint == PositionAtBottom || hint == PositionAtCenter) {
        // As many whole rows above it as fit in the room it is placed in.
        const int room = hint == PositionAtCenter ? viewportHeight / 2 : viewportHeight;
        const int above = std::max(0, room / rowHeight_ - 1);
        verticalScrollBar()->setValue(std::max(0, row - above));
    }
    update(index);
}

int QtListView::pageUpFrom(int row) const {
    // The row a viewport's height above this one's bottom, else the first.
    const int to = rowAtY(rowTop(row) + rowHeight_ - 1 - viewport()->height());
    return to >= 0 ? to : 0;
}

int QtListView::pageDownFrom(int row) const {
    // The row a viewport's height below this one's top, else the last.
    const int to = rowAtY(rowTop(row) + viewport()->height());
    return to >= 0 ? to : model_->rowCount() - 1;
}

QModelIndex QtListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int bottom = model_->rowCount() - 1;
    const int right = model_->columnCount() - 1;
    if (bottom < 0 || right < 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model_->index(0, 0);
    int row = std::min(current.row(), bottom);
    int column = std::min(current.column(), right);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    switch (cursorAction) {
        case MoveUp:
            row = std::max(0, row - 1);
            break;
        case MoveDown:
            row = std::min(bottom, row + 1);
            break;
        case MoveLeft:
            column = std::max(0, column - 1);
            break;
        case MoveRight:
            column = std::min(right, column + 1);
            break;
        case MovePrevious:
            if (column == 0)
                row = row == 0 ? bottom : row - 1;
            column = column == 0 ? right : column - 1;
            break;
        case MoveNext:
            if (column == right)
                row = row == bottom ? 0 : row + 1;
            column = column == right ? 0 : column + 1;
            break;
        case MoveHome:
            column = 0;
            row = control ? 0 : row;
            break;
        case MoveEnd:
            column = right;
            row = control ? bottom : row;
            break;
        case MovePageUp:
            row = pageUpFrom(current.row());
            break;
        case MovePageDown:
            row = pageDownFrom(current.row());
            break;
    }
    return model_->index(row, column);
}

void QtListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex first = indexAt(QPoint(std::min(rect.left(), rect.right()),
                                             std::min(rect.top(), rect.bottom())));
    const QModelIndex last = indexAt(QPoint(std::max(rect.left(), rect.right()),
                                            std::max(rect.top(), rect.bottom())));
    if (!selectionModel() || !first.isValid() || !last.isValid())
        return;
    selectionModel()->select(QItemSelection(first, last), command);
}

QRegion QtListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model_ || range.parent().isValid())
            continue;
        region += rowsRect(range.top(), range.bottom(), range.left(), range.right()) & shown;
    }
    return region;
}

void QtListView::initViewItemOption(QStyleOptionViewItem* option) const {
    QAbstractItemView::initViewItemOption(option);
    // A selected row is highlighted whole, under its mark too.
    option->showDecorationSelected = true;
}

QSize QtListView::viewportSizeHint() const {
    const std::int64_t rows = std::int64_t{model_->rowCount()} * rowHeight_;
    const int header = header_->isHidden() ? 0 : header_->height();
    return {header_->length(), heldNear(header + rows)};
}

void QtListView::updateGeometries() {
    if (inGeometries_)
        return;
    inGeometries_ = true;
    // The header sits in the viewport's top margin, as wide as the viewport.
    int headerHeight = 0;
    if (!header_->isHidden())
        headerHeight = std::min(std::max(header_->minimumHeight(), header_->sizeHint().height()),
                                header_->maximumHeight());
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect shown = viewport()->geometry();
    header_->setGeometry(shown.left(), shown.top() - headerHeight, shown.width(), headerHeight);
    if (header_->isHidden())
        QMetaObject::invokeMethod(header_, "updateGeometries");

    // Without scroll bars, if everything fits in the room they would leave.
    QSize room = viewport()->size();
    const QSize most = maximumViewportSize();
    const int rows = model_->rowCount();
    if (most.width() >= header_->length() &&
        most.height() >= std::int64_t{rows} * rowHeight_)
        room = most;

    int columnsShown = 0;
    for (int width = 0, visual = header_->count() - 1; visual >= 0; --visual) {
        const int column = header_->logicalIndex(visual);
        if (header_->isSectionHidden(column))
            continue;
        width += header_->sectionSize(column);
        if (width > room.width())
            break;
        ++columnsShown;
    }
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setRange(0, header_->length() - room.width());
    horizontalScrollBar()->setSingleStep(std::max(room.width() / (std::max(columnsShown, 1) + 1), 2));
    header_->setOffset(horizontalScrollBar()->value());

    // The last row is reached when it is the lowest whole row in the room.
    const int rowsShown = std::max(1, std::min(rows, std::max(0, room.height()) / rowHeight_));
    verticalScrollBar()->setRange(0, rows - rowsShown);
    verticalScrollBar()->setPageStep(rowsShown);
    verticalScrollBar()->setSingleStep(1);
    takeScrolledOffset();
    inGeometries_ = false;
    QAbstractItemView::updateGeometries();
}

void QtListView::columnResized(int column) {
    // A column grows or shrinks the rows' width: the rest of the row is painted again.
    const int left = header_->sectionViewportPosition(column);
    viewport()->update(QRect(left, 0, viewport()->width() - left, viewport()->height()));
    if (headerPressed_)
        geometriesPending_ = true;
    else
        updateGeometries();
}

int QtListView::sizeHintForColumn(int column) const {
    if (column < 0 || column >= model_->columnCount())
        return -1;
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto widthOf = [&](int row) {
        const QModelIndex index = model_->index(row, column);
        return itemDelegateForIndex(index)->sizeHint(option, index).width();
    };
    // As a table view measures: the rows shown, then alternately those above
    // and below them, until the header's precision is reached (0: the rows
    // shown only; -1: every row).
    const int rows = model_->rowCount();
    const int precision = header_->resizeContentsPrecision();
    const int first = std::max(rowAt(0), 0);
    const int lastShown = rowAt(viewport()->height());
    const int last = isVisible() && lastShown >= 0 ? lastShown : rows - 1;
    int hint = 0;
    int taken = 0;
    int row = first;
    for (; row <= last; ++row) {
        hint = std::max(hint, widthOf(row));
        if (++taken == precision)
            return hint;
    }
    if (precision == 0)
        return hint;
    int above = first;
    int below = row - 1;
    while (taken != precision && (above > 0 || below < rows - 1)) {
        const bool up = (taken % 2 != 0 && above > 0) || below == rows - 1;
        hint = std::max(hint, widthOf(up ? --above : ++below));
        ++taken;
    }
    return hint;
}

void QtListView::resizeColumnToContents(int column) {
    header_->resizeSection(column,
                           std::max(sizeHintForColumn(column), header_->sectionSizeHint(column)));
}

void QtListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles) {
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The base class would measure every cell of the range: a mark on every
    // row would ask for millions of rectangles.
    if (topLeft.isValid() && bottomRight.isValid())
        viewport()->update(rowsRect(topLeft.row(), bottomRight.row(), topLeft.column(),
                                    bottomRight.column()) &
                           viewport()->rect());
    else
        viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

// Screen readers learn of the current and the selected cell as a table view tells them.

void QtListView::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    if (QAccessible::isActive()) {
        const auto tell = [this](const QItemSelection& selection, QAccessible::Event type) {
            if (selection.isEmpty())
                return;
            const QItemSelectionRange& range = selection.first();
            QAccessibleEvent event(this, type);
            event.setChild(listAccessibleChild(*this, range.top(), range.left()));
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void QtListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(listAccessibleChild(*this, current.row(), current.column()));
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
    // The outline spans the row, not just the cell the view repaints.
    viewport()->update();
}

bool QtListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            headerPressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            headerPressed_ = false;
            if (std::exchange(geometriesPending_, false))
                updateGeometries();
        }
    }
    return QAbstractItemView::eventFilter(watched, event);
}

void QtListView::setHover(const QPoint& at) {
    hover_ = viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
}

bool QtListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            setHover(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            hover_ = QModelIndex();
            break;
        default:
            break;
    }
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemView::viewportEvent(event);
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
    pressScroll_.stop();
    // The view's own copy would take the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        copySelectedRow();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

// The base class scrolls a clicked row into view by a timer of its own that
// the user's scrolling does not stop, as a table view's does; this one does.
void QtListView::mousePressEvent(QMouseEvent* event) {
    pressScroll_.stop();
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    QAbstractItemView::mousePressEvent(event);
    setAutoScroll(autoScrolls);
    pressed_ = indexAt(event->position().toPoint());
    if (autoScrolls && pressed_.isValid())
        pressScroll_.start(QApplication::doubleClickInterval() + 100, this);
}

void QtListView::mouseDoubleClickEvent(QMouseEvent* event) {
    pressScroll_.stop();
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void QtListView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pressScroll_.timerId()) {
        QAbstractItemView::timerEvent(event);
        return;
    }
    pressScroll_.stop();
    if (pressed_.isValid() && pressed_ == currentIndex())
        scrollTo(pressed_);
}

void QtListView::scrollContentsBy(int dx, int) {
    pressScroll_.stop();
    if (dx != 0)
        header_->setOffset(horizontalScrollBar()->value());
    // The scroll bar counts rows; the rows move by the pixels the offset
    // changed, and a jump longer than the viewport paints all of it again.
    const std::int64_t was = offset_;
    offset_ = scrolledOffset();
    const std::int64_t farthest = std::int64_t{viewport()->height()} + rowHeight_;
    const int pixels = static_cast<int>(std::clamp(was - offset_, -farthest, farthest));
    scrollDirtyRegion(dx, pixels);
    viewport()->scroll(dx, pixels);
    // The row under the pointer is another one now.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(pointer))
        setHover(pointer);
    // A scroll moves the painted frame with the rows; it must stay at the edges.
    if (hasFocus())
        viewport()->update();
}

// Painting, cell by cell through the delegate, as a table view without a grid does.

void QtListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint offset = dirtyRegionOffset();
    if (model_->rowCount() > 0 && header_->count() > 0 && itemDelegate() != nullptr)
        paintRows(painter, event->region().translated(offset), offset);
    if (hasFocus())
        paintFocus(painter);
}

void QtListView::paintRows(QPainter& painter, const QRegion& region, const QPoint& offset) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = model_->rowCount();
    const int columns = header_->count();
    const auto orLast = [](int found, int last) { return found >= 0 ? found : last; };
    const int firstShown = std::max(rowAt(0), 0);
    const int lastShown = orLast(rowAt(viewport()->height()), rows - 1);
    if (lastShown < firstShown)
        return;
    // Each cell once, however many of the region's rectangles it touches.
    QBitArray drawn(qsizetype{lastShown - firstShown + 1} * columns);
    const int contentRight = header_->length() - header_->offset() - 1;
    const int contentBottom = heldNear(rowTop(rows) - 1);
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), contentBottom));
        dirty.setRight(std::min(dirty.right(), contentRight));
        const int top = rowAt(dirty.top());
        if (!dirty.isValid() || top < 0)
            continue;
        // Columns across, rows down.
        const QRect cells(QPoint(std::max(header_->visualIndexAt(dirty.left()), 0), top),
                          QPoint(orLast(header_->visualIndexAt(dirty.right()), columns - 1),
                                 orLast(rowAt(dirty.bottom()), rows - 1)));
        paintCells(painter, option, cells, offset, drawn, firstShown);
    }
}

void QtListView::paintCells(QPainter& painter, QStyleOptionViewItem& option, const QRect& cells,
                            const QPoint& offset, QBitArray& drawn, int firstShown) {
    const int columns = header_->count();
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        const int y = heldNear(rowTop(row)) + offset.y();
        for (int visual = cells.left(); visual <= cells.right(); ++visual) {
            const qsizetype bit = qsizetype{row - firstShown} * columns + visual;
            const int column = header_->logicalIndex(visual);
            if (bit < 0 || bit >= drawn.size() || drawn.testBit(bit) ||
                header_->isSectionHidden(column))
                continue;
            drawn.setBit(bit);
            option.rect = QRect(header_->sectionViewportPosition(column) + offset.x(), y,
                                header_->sectionSize(column), rowHeight_);
            drawCell(painter, option, model_->index(row, column));
        }
    }
}

void QtListView::drawCell(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    if (selectionModel()->isSelected(index))
        cell.state |= QStyle::State_Selected;
    if (index == hover_)
        cell.state |= QStyle::State_MouseOver;
    if (option.state.testFlag(QStyle::State_Enabled)) {
        const bool enabled = model_->flags(index).testFlag(Qt::ItemIsEnabled);
        if (!enabled)
            cell.state &= ~QStyle::State_Enabled;
        cell.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus()))
        cell.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, cell, index);
}

void QtListView::paintFocus(QPainter& painter) const {
    // The style marks the focused cell too faintly on the list's colours: the
    // focus is a frame round the rows, and the current row is outlined, both in
    // the text colour.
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

}  // namespace korvelin::qt_toolkit
