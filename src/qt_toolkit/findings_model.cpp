/*
 * Shows a check's findings through order_, a list of places in the result, so that sorting moves
 * small numbers and leaves the findings where they are. setResult() fills order_ in line order,
 * sort() rearranges it, and the cell methods go from row to finding through it. order_ must hold
 * each place in the current result exactly once: sort() inverts it to carry the view's persistent
 * indexes to their new rows.
 */
#include "findings_model.h"

#include "playlist/playlist_data.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace korvelin::qt_toolkit {

namespace {

const std::array<QString, FindingsModel::ColumnCount> kHeaders{
    QStringLiteral("Строка"), QStringLiteral("Запись"), QStringLiteral("Что не так"),
    QStringLiteral("Подробно"), QStringLiteral("№ в списке")};

// The position of each kind's text in alphabetical order.
std::array<int, entries::kFindingKindCount> kindRanks() {
    // First the kinds in the order of their texts, then the inverse of that list. If the texts put
    // three kinds in the order 2, 0, 1, the ranks come out as 1, 2, 0: kind 2 is first, so its
    // rank is 0.
    std::array<int, entries::kFindingKindCount> kinds{};
    std::iota(kinds.begin(), kinds.end(), 0);
    std::sort(kinds.begin(), kinds.end(), [](int a, int b) {
        return entries::findingText(static_cast<entries::FindingKind>(a)) <
               entries::findingText(static_cast<entries::FindingKind>(b));
    });
    std::array<int, entries::kFindingKindCount> ranks{};
    for (int i = 0; i < entries::kFindingKindCount; ++i)
        ranks[static_cast<std::size_t>(kinds[static_cast<std::size_t>(i)])] = i;
    return ranks;
}

}  // namespace

FindingsModel::FindingsModel(QObject* parent) : QAbstractTableModel(parent) {}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The row must be below rowCount(); that also rules out a null result, for which order_ is empty.
const entries::Finding& FindingsModel::finding(int row) const {
    return result_->findings[order_[static_cast<std::size_t>(row)]];
}

QString FindingsModel::cellText(int row, int column) const {
    const entries::Finding& finding = this->finding(row);
    switch (column) {
        case LineColumn:
            return QString::number(finding.line);
        case EntryColumn:
            return finding.entry > 0 ? QString::number(finding.entry) : QString();
        case KindColumn:
            return entries::findingText(finding.kind);
        case ListColumn:
            // listTrack() takes the finding's place in the result, not the row, hence the step
            // through order_. Zero or less leaves the cell blank.
            if (const std::int32_t track =
                    result_->listTrack(order_[static_cast<std::size_t>(row)]);
                track > 0)
                return QString::number(track);
            return {};
        default:
            return result_->detail(finding);
    }
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const entries::Finding& f = finding(index.row());
    switch (role) {
        case Qt::DisplayRole:
            // The screen gets the detail by way of shownText(), while cellText() gives it as the
            // result has it, for copying.
            return index.column() == DetailColumn ? playlist::shownText(result_->detail(f))
                                                  : cellText(index.row(), index.column());
        case Qt::ToolTipRole:
            // A long path is elided in its column.
            if (index.column() == DetailColumn)
                return playlist::shownText(result_->detail(f));
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() != KindColumn && index.column() != DetailColumn)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return kHeaders[static_cast<std::size_t>(section)];
    return {};
}

Qt::ItemFlags FindingsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void FindingsModel::setResult(std::shared_ptr<const entries::CheckResult> result) {
    beginResetModel();
    result_ = std::move(result);
    // order_ changes along with result_ inside the reset, so no view sees rows that point into the
    // old findings.
    order_.resize(result_ ? result_->findings.size() : 0);
    std::iota(order_.begin(), order_.end(), 0u);
    endResetModel();
}

void FindingsModel::sort(int column, Qt::SortOrder order) {
    if (!result_ || column < 0 || column >= ColumnCount)
        return;
    // This comes before the persistent indexes are read, since a view may add its own when it
    // hears the signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Which finding each persistent index stands on, noted while order_ still has the old rows.
    std::vector<std::uint32_t> findingsBefore;
    findingsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        findingsBefore.push_back(order_[static_cast<std::size_t>(index.row())]);

    const entries::CheckResult& result = *result_;
    // key takes a finding's place in the result.
    const auto byPlace = [&](auto key) {
        // Descending order swaps the operands instead of reversing the sorted rows: equal keys
        // then stay in line order both ways, and the comparison stays strict, as stable_sort
        // requires.
        const auto less = [&](std::uint32_t a, std::uint32_t b) {
            return order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a);
        };
        // From line order, so that equal keys stay in it.
        std::iota(order_.begin(), order_.end(), 0u);
        std::stable_sort(order_.begin(), order_.end(), less);
    };
    const auto by = [&](auto key) {
        byPlace([&](std::uint32_t i) { return key(result.findings[i]); });
    };
    switch (column) {
        case LineColumn:
            by([](const entries::Finding& f) { return f.line; });
            break;
        case EntryColumn:
            by([](const entries::Finding& f) { return f.entry; });
            break;
        case ListColumn:
            byPlace([&](std::uint32_t i) { return result.listTrack(i); });
            break;
        case KindColumn: {
            // Worked out on the first sort by kind and kept, so that comparisons are of numbers
            // and not of texts.
            static const auto ranks = kindRanks();
            by([](const entries::Finding& f) { return ranks[static_cast<std::size_t>(f.kind)]; });
            break;
        }
        default:
            // UTF-8 bytes sort as their characters do.
            by([this](const entries::Finding& f) { return result_->texts.utf8(f.detail); });
            break;
    }

    // The inverse of order_: with order_ 2, 0, 1 it is 1, 2, 0, so an index that stood on finding
    // 2 moves to row 0. Without this step the selection would stay at its old rows and so on other
    // findings.
    std::vector<std::uint32_t> rowOf(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row)
        rowOf[order_[row]] = static_cast<std::uint32_t>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(static_cast<int>(rowOf[findingsBefore[static_cast<std::size_t>(i)]]),
                           before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString FindingsModel::rowsText(std::vector<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    for (int row : rows) {
        // Rows the table does not have are passed over, which covers a table without a result.
        if (row < 0 || row >= rowCount())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                text += QLatin1Char('\t');
            text += cellText(row, column).replace(QLatin1Char('\t'), QLatin1Char(' '));
        }
    }
    return text;
}

}  // namespace korvelin::qt_toolkit
