#pragma once

#include "toolkit/toolkit.h"

#include <QTableView>

namespace korvelin::toolkit {

using playlist::PlaylistRows;

class PlaylistModel;

// The list on Qt: a table view dressed as a report list over our own model,
// so that a million rows fill and paint at once.
class QtListView : public QTableView, public ListView {
    Q_OBJECT
  public:
    explicit QtListView(QWidget* parent = nullptr);

    void columnHeadersAdd(const QString& text, double widthTwips, const QString& key) override;
    double widthTwips() const override;
    void listItemsClear() override;
    void listItemsAdd(std::shared_ptr<const PlaylistRows> rows) override;
    std::size_t listItemsCount() const override;
    void setSubItemForeColor(std::size_t row, int subItem, Color color) override;
    void ensureVisible(std::size_t row) override;
    void setForeColor(Color color) override;
    void refresh() override;

    QString columnKey(int column) const;

    // Puts the selected row on the clipboard as one line of tab-separated
    // cells; does nothing when no row is selected.
    void copySelectedRow();
    // Whether a cell shows less than its whole text: elided at its column's
    // current width, or cut for length.
    bool isCellShortened(const QModelIndex& index) const;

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

}  // namespace korvelin::toolkit
