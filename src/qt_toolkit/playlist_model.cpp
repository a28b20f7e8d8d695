#include "playlist_model.h"

#include <algorithm>

namespace korvelin::qt_toolkit {

namespace {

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
    if (parent.isValid() || !rows_)
        return 0;
    return static_cast<int>(rows_->rowCount());
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_)
        return {};
    if (QVariant mark = markData(index, role); mark.isValid())
        return mark;
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        // The whole shown text; the view offers it only where the cell cannot show it all.
        case Qt::ToolTipRole:
            return shown(row, index.column());
        case Qt::FontRole:
            if (index.column() == 0 && rows_->bold(row))
                return boldFont_;
            return {};
        case Qt::ForegroundRole: {
            const auto it = cellColors_.find(cellKey(index.row(), index.column()));
            if (it != cellColors_.end())
                return it->second;
            return textColor_.isValid() ? QVariant(textColor_) : QVariant();
        }
        default:
            return {};
    }
}

QString PlaylistModel::shown(std::size_t row, int column) const {
    return column == 0 ? rows_->text(row)
                       : rows_->shownSubItem(row, static_cast<std::uint32_t>(column));
}

QString PlaylistModel::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const auto r = static_cast<std::size_t>(row);
    const int cells = qMin(1 + static_cast<int>(rows_->subItemCount(r)), columnCount());
    QStringList texts;
    for (int column = 0; column < cells; ++column)
        texts.append(shown(r, column).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    return texts.join(QLatin1Char('\t'));
}

bool PlaylistModel::isCut(const QModelIndex& index) const {
    if (!index.isValid() || !rows_ || index.column() == 0)
        return false;  // the first column holds derived texts only
    // Judged by the shown text itself, never by decoding the whole cell.
    const auto row = static_cast<std::size_t>(index.row());
    return rows_->shownCell(row, static_cast<std::uint32_t>(index.column())).cut;
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers_.value(section);
    return {};
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PlaylistModel::addColumn(const QString& text, const QString& key) {
    const int column = static_cast<int>(headers_.size());
    beginInsertColumns(QModelIndex(), column, column);
    headers_.append(text);
    keys_.append(key);
    endInsertColumns();
}

void PlaylistModel::setRows(std::shared_ptr<const PlaylistRows> rows) {
    // One notification for the whole load, however many rows it has.
    beginResetModel();
    rows_ = std::move(rows);
    cellColors_.clear();
    markedRows_.clear();
    markTipOf_ = nullptr;
    endResetModel();
}

void PlaylistModel::clear() {
    setRows(nullptr);
}

void PlaylistModel::setCellColor(int row, int column, toolkit::Color color) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    cellColors_[cellKey(row, column)] = toQColor(color);
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::ForegroundRole});
}

void PlaylistModel::setMarks(std::vector<std::uint32_t> rows,
                             std::function<QString(std::size_t)> tipOf, const QIcon& icon) {
    markedRows_ = std::move(rows);
    markTipOf_ = std::move(tipOf);
    markIcon_ = icon;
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
    QString tip = markTip(index.row());
    if (tip.isEmpty())
        return {};
    return role == Qt::DecorationRole ? QVariant(markIcon_) : QVariant(tip);
}

QString PlaylistModel::markTip(int row) const {
    const auto it =
        std::lower_bound(markedRows_.begin(), markedRows_.end(), static_cast<std::uint32_t>(row));
    if (row < 0 || it == markedRows_.end() || *it != static_cast<std::uint32_t>(row))
        return {};
    return markTipOf_(static_cast<std::size_t>(it - markedRows_.begin()));
}

void PlaylistModel::setTextColor(toolkit::Color color) {
    textColor_ = toQColor(color);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

}  // namespace korvelin::qt_toolkit
