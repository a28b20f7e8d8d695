#pragma once

#include "repair/path_repair.h"

#include <QAbstractTableModel>

#include <memory>

namespace korvelin::qt_toolkit {

// The rows of a repair plan as a table: "Запись", "№ в списке", "Было",
// "Станет", "Как".
class RepairModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { EntryColumn, TrackColumn, WasColumn, BecomesColumn, HowColumn, ColumnCount };

    explicit RepairModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Shows a plan of the entries; null shows none.
    void setPlan(std::shared_ptr<const entries::PlaylistEntries> entries,
                 std::shared_ptr<const repair::RepairPlan> plan);
    const repair::RepairRow* row(int row) const;
    // The entry's number N.
    std::int64_t entryNumber(int row) const;

  private:
    std::shared_ptr<const entries::PlaylistEntries> entries_;
    std::shared_ptr<const repair::RepairPlan> plan_;
};

}  // namespace korvelin::qt_toolkit
