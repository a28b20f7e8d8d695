#pragma once

#include "toolkit/toolkit.h"

#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvelin::qt_toolkit {

using playlist::PlaylistRows;

class PlaylistModel;

// The list on Qt: a table view dressed as a report list over our own model,
// so that a million rows fill and paint at once.
class QtListView : public QTableView, public toolkit::ListView {
    Q_OBJECT
  public:
    explicit QtListView(QWidget* parent = nullptr);

    void columnHeadersAdd(const QString& text, double widthTwips, const QString& key) override;
    double widthTwips() const override;
    void listItemsClear() override;
    void listItemsAdd(std::shared_ptr<const PlaylistRows> rows) override;
    std::size_t listItemsCount() const override;
    void setSubItemForeColor(std::size_t row, int subItem, toolkit::Color color) override;
    void ensureVisible(std::size_t row) override;
    void setForeColor(toolkit::Color color) override;
    void refresh() override;

    QString columnKey(int column) const;

    // Puts the selected row on the clipboard as one line of tab-separated
    // cells; does nothing when no row is selected.
    void copySelectedRow();
    // Whether a cell shows less than its whole text: elided at its column's
    // current width, or cut for length.
    bool isCellShortened(const QModelIndex& index) const;
    // Marks rows with the style's warning icon and a tip (see
    // PlaylistModel::setMarks); an empty list takes the marks away.
    void setMarks(std::vector<std::uint32_t> rows, std::function<QString(std::size_t)> tipOf);
    // Selects a row, makes it current and scrolls it into view.
    void showRow(std::size_t row);
    // The same, and brings the list's window forward with the focus on the
    // list: where a report sends the user to the row it names.
    void showRowInFront(std::size_t row);

  protected:
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void updateRowHeight();

    PlaylistModel* model_;
};

}  // namespace korvelin::qt_toolkit
