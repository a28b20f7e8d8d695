/*
 * Feeds a repair plan to Qt views as a read-only table, one table row for each row of the plan. A
 * cell look-up goes through row(), which checks the range, and then through the entries that the
 * plan's indices point into. Both shared pointers change together inside one model reset, so a
 * plan must come with the entries it was made from.
 */
#include "repair_model.h"

#include "entries/track_entry_join.h"
#include "playlist/playlist_data.h"

namespace korvelin::qt_toolkit {

RepairModel::RepairModel(QObject* parent) : QAbstractTableModel(parent) {}

int RepairModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !plan_ ? 0 : static_cast<int>(plan_->rows.size());
}

int RepairModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const repair::RepairRow* RepairModel::row(int row) const {
    if (!plan_ || row < 0 || static_cast<std::size_t>(row) >= plan_->rows.size())
        return nullptr;
    return &plan_->rows[static_cast<std::size_t>(row)];
}

std::int64_t RepairModel::entryNumber(int r) const {
    const repair::RepairRow* shown = row(r);
    // The row holds a position in the entries, not the number shown; 0 answers for a row that is
    // not there. A plan that is set needs its entries set too.
    return shown ? entries_->entries[shown->entry].number : 0;
}

QVariant RepairModel::data(const QModelIndex& index, int role) const {
    const repair::RepairRow* shown = row(index.row());
    if (!shown || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (index.column()) {
        case EntryColumn:
            return QString::number(entryNumber(index.row()));
        case TrackColumn: {
            const std::int32_t track =
                entries::listTrackOfEntry(*entries_, entryNumber(index.row()));
            return track > 0 ? QString::number(track) : QString();
        }
        case WasColumn:
            // The tooltip gives the stored text as it is, the cell the form made by shownText.
            return role == Qt::ToolTipRole ? shown->was : playlist::shownText(shown->was);
        case BecomesColumn:
            return role == Qt::ToolTipRole ? shown->becomes : playlist::shownText(shown->becomes);
        case HowColumn:
            return repair::howText(*shown);
        default:
            return {};
    }
}

QVariant RepairModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles stand in the order of the Column enum and must be moved along with it.
    static const char* const titles[] = {"Запись", "№ в списке", "Было", "Станет", "Как"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

void RepairModel::setPlan(std::shared_ptr<const entries::PlaylistEntries> entries,
                          std::shared_ptr<const repair::RepairPlan> plan) {
    beginResetModel();
    entries_ = std::move(entries);
    plan_ = std::move(plan);
    endResetModel();
}

}  // namespace korvelin::qt_toolkit
