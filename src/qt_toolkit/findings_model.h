#pragma once

#include "entries/playlist_check.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvelin::qt_toolkit {

// The findings of one check as a table: "Строка", "Запись", "Что не так",
// "Подробно", "№ в списке" (the list's number of the entry's row). The rows are positions in an
// order over the result's findings, so that a million of them sort without copying a text.
class FindingsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { LineColumn, EntryColumn, KindColumn, DetailColumn, ListColumn, ColumnCount };

    explicit FindingsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Ties keep the line order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows a check's findings in line order; null shows none.
    void setResult(std::shared_ptr<const entries::CheckResult> result);
    const std::shared_ptr<const entries::CheckResult>& result() const { return result_; }
    // The finding a row shows.
    const entries::Finding& finding(int row) const;
    // Rows as lines of tab-separated cells, in the order shown, each once, the
    // details whole; a tab inside a cell becomes a blank, so a line keeps one
    // field for each column.
    QString rowsText(std::vector<int> rows) const;

  private:
    QString cellText(int row, int column) const;

    std::shared_ptr<const entries::CheckResult> result_;
    std::vector<std::uint32_t> order_;  // the finding each row shows
};

}  // namespace korvelin::qt_toolkit
