/*
 * Serves the shared rows of one load as table cells, read when a view asks for them. A view's
 * column number is first turned into a named column by the order in which columns were added, and
 * that name picks the cell from the row. Colours and marks are kept beside the rows by row number,
 * so they must be set after the rows they belong to: setting rows drops them. The added columns,
 * the text colour and the bold font stay from load to load.
 */
#include "playlist_model.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

namespace korvelin::qt_toolkit {

namespace {

using playlist::ShownCell;

// The key each named column is added by, in the order of PlaylistModel::Column.
const std::array<QString, PlaylistModel::ColumnKindCount> kKeys{
    QStringLiteral("tracknum"), QStringLiteral("trackname"), QStringLiteral("tracklen")};

// The row fills the upper 32 bits and the column the lower, so no two cells share a key: row 2,
// column 1 gives 2 * 4294967296 + 1 = 8589934593.
std::uint64_t cellKey(int row, int column) {
    return std::uint64_t{static_cast<std::uint32_t>(row)} << 32 |
           static_cast<std::uint32_t>(column);
}

QColor toQColor(toolkit::Color c) {
    return QColor(c.red, c.green, c.blue);
}

}  // namespace

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractTableModel(parent) {}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children here.
    if (parent.isValid() || !rows_)
        return 0;
    return static_cast<int>(rows_->rowCount());
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_)
        return {};
    // Marks go first so that a marked row's tip takes the place of the cell's own text; an invalid
    // answer falls through to the ordinary roles.
    if (QVariant mark = markData(index, role); mark.isValid())
        return mark;
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        // The whole shown text; the view offers it only where the cell cannot show it all.
        case Qt::ToolTipRole: {
            std::optional<ShownCell> shown = cell(index);
            return shown ? shown->text : QString();
        }
        case Qt::FontRole:
            // The summary rows' labels stand out; their values do not.
            if (columns_[static_cast<std::size_t>(index.column())].column == NumberColumn &&
                rows_->bold(row))
                return boldFont_;
            return {};
        case Qt::ForegroundRole: {
            // A cell's own colour wins over the list's text colour; with neither, the invalid
            // value leaves the choice to the view's palette.
            const auto it = cellColors_.find(cellKey(index.row(), index.column()));
            if (it != cellColors_.end())
                return it->second;
            return textColor_.isValid() ? QVariant(textColor_) : QVariant();
        }
        default:
            return {};
    }
}

// Callers make sure beforehand that rows are set and the row is in range; neither is checked here.
std::optional<ShownCell> PlaylistModel::cell(std::size_t row, Column column) const {
    // A row's stored cells: its value first (a track's title), then its length lines.
    const auto stored = [&](std::uint32_t subItem) -> std::optional<ShownCell> {
        // Stored cells count from 1: a row with one of them has a title but no length.
        if (subItem > rows_->subItemCount(row))
            return std::nullopt;
        return rows_->shownCell(row, subItem);
    };
    switch (column) {
        case NumberColumn:
            // This text is never reported as cut, so isCut is false for the column.
            return ShownCell{rows_->text(row), false};
        case TitleColumn:
            return stored(1);
        case LengthColumn:
            // A track's later length lines stay in the rows, never shown.
            return stored(2);
        case ColumnKindCount:
            break;
    }
    return std::nullopt;
}

std::optional<ShownCell> PlaylistModel::cell(const QModelIndex& index) const {
    return cell(static_cast<std::size_t>(index.row()),
                columns_[static_cast<std::size_t>(index.column())].column);
}

QString PlaylistModel::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // The cells up to the last one the row holds, so that a row without a
    // length ends at its title.
    QStringList texts;
    // Gaps before the last held cell stay as empty fields. With number, title and length added, a
    // row without a length makes three texts but held is 2, so the line has one tab and none
    // trailing.
    qsizetype held = 0;
    for (const AddedColumn& added : columns_) {
        std::optional<ShownCell> shown = cell(static_cast<std::size_t>(row), added.column);
        texts.append(shown ? shown->text.replace(QLatin1Char('\t'), QLatin1Char(' ')) : QString());
        if (shown)
            held = texts.size();
    }
    texts.resize(held);
    return texts.join(QLatin1Char('\t'));
}

bool PlaylistModel::isCut(const QModelIndex& index) const {
    if (!index.isValid() || !rows_)
        return false;
    // Judged by the shown text itself, never by decoding the whole cell.
    std::optional<ShownCell> shown = cell(index);
    return shown && shown->cut;
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= columnCount())
        return QString();
    return columns_[static_cast<std::size_t>(section)].header;
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

std::optional<PlaylistModel::Column> PlaylistModel::columnOfKey(const QString& key) {
    const auto it = std::find(kKeys.begin(), kKeys.end(), key);
    if (it == kKeys.end())
        return std::nullopt;
    // The place in kKeys is the enum's value, as "tracklen" at 2 is LengthColumn; reordering one
    // without the other would make keys name the wrong columns.
    return static_cast<Column>(it - kKeys.begin());
}

bool PlaylistModel::addColumn(const QString& text, const QString& key) {
    const std::optional<Column> named = columnOfKey(key);
    if (!named) {
        qWarning("The list has no column with the key \"%s\"", qUtf8Printable(key));
        return false;
    }
    const int column = columnCount();
    // First and last are the same number because one column is added at the end. The push must
    // stay between begin and end, which tell the header and the view of the new section. A key
    // added twice gives two columns with the same cells.
    beginInsertColumns(QModelIndex(), column, column);
    columns_.push_back({*named, text});
    endInsertColumns();
    return true;
}

QString PlaylistModel::columnKey(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    return kKeys[static_cast<std::size_t>(columns_[static_cast<std::size_t>(column)].column)];
}

void PlaylistModel::setRows(std::shared_ptr<const PlaylistRows> rows) {
    // One notification for the whole load, however many rows it has.
    beginResetModel();
    // Null is allowed and leaves the columns with no rows.
    rows_ = std::move(rows);
    cellColors_.clear();
    markedRows_.clear();
    markTipOf_ = nullptr;
    endResetModel();
}

void PlaylistModel::clear() {
    setRows(nullptr);
}

// The column is the place it was added at, not a Column value.
void PlaylistModel::setCellColor(int row, int column, toolkit::Color color) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    cellColors_[cellKey(row, column)] = toQColor(color);
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::ForegroundRole});
}

void PlaylistModel::setMarks(std::vector<std::uint32_t> rows,
                             std::function<QString(std::size_t)> tipOf, const QIcon& icon) {
    // Kept as given: markTip's binary search relies on the ascending order.
    markedRows_ = std::move(rows);
    markTipOf_ = std::move(tipOf);
    markIcon_ = icon;
    // The whole table is announced, since rows that lost their mark change too; an empty table has
    // no corner cells to name.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

// A marked row's icon and tip, which say what is wrong with the whole row.
QVariant PlaylistModel::markData(const QModelIndex& index, int role) const {
    if (markedRows_.empty() || (role != Qt::DecorationRole && role != Qt::ToolTipRole &&
                                role != Qt::AccessibleDescriptionRole))
        return {};
    if (role == Qt::DecorationRole && index.column() != 0)
        return {};
    // A mark whose tip is empty shows no icon either.
    QString tip = markTip(index.row());
    if (tip.isEmpty())
        return {};
    return role == Qt::DecorationRole ? QVariant(markIcon_) : QVariant(tip);
}

QString PlaylistModel::markTip(int row) const {
    // With rows 3, 7 and 9 marked, row 7 is found at place 1 and asks for tip 1; row 8 lands on 9,
    // which differs, and gets none. An invalid index brings row -1, which the test below turns
    // away.
    const auto it =
        std::lower_bound(markedRows_.begin(), markedRows_.end(), static_cast<std::uint32_t>(row));
    if (row < 0 || it == markedRows_.end() || *it != static_cast<std::uint32_t>(row))
        return {};
    return markTipOf_(static_cast<std::size_t>(it - markedRows_.begin()));
}

// Cells with a colour of their own keep it.
void PlaylistModel::setTextColor(toolkit::Color color) {
    textColor_ = toQColor(color);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

}  // namespace korvelin::qt_toolkit
