#include "playlist_model.h"

namespace korvelin::toolkit {

namespace {

std::uint64_t cellKey(int row, int column) {
    return std::uint64_t{static_cast<std::uint32_t>(row)} << 32 |
           static_cast<std::uint32_t>(column);
}

QColor toQColor(Color c) {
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
    endResetModel();
}

void PlaylistModel::clear() {
    setRows(nullptr);
}

void PlaylistModel::setCellColor(int row, int column, Color color) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    cellColors_[cellKey(row, column)] = toQColor(color);
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::ForegroundRole});
}

void PlaylistModel::setTextColor(Color color) {
    textColor_ = toQColor(color);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

}  // namespace korvelin::toolkit
