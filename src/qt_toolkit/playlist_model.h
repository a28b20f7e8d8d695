#pragma once

#include "playlist/playlist_data.h"
#include "toolkit/toolkit.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QIcon>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvelin::qt_toolkit {

using playlist::PlaylistRows;

// The list's rows as a table model over the compact rows of one load.
class PlaylistModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PlaylistModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addColumn(const QString& text, const QString& key);
    QString columnKey(int column) const { return keys_.value(column); }
    void setRows(std::shared_ptr<const PlaylistRows> rows);
    void clear();
    void setCellColor(int row, int column, toolkit::Color color);
    void setTextColor(toolkit::Color color);
    void setBoldFont(const QFont& font) { boldFont_ = font; }
    // The cells a row holds, as shown, joined by tabs: one line of
    // tab-separated text. A tab inside a cell becomes a blank, so the line
    // keeps one field per cell.
    QString rowText(int row) const;
    // Whether a cell's shown text was cut for length.
    bool isCut(const QModelIndex& index) const;
    // Marks rows with an icon in the first column and a tip of their own, in
    // place of any marks before: rows ascending, tipOf(i) the tip of rows[i],
    // made when asked for. A load's rows come without marks.
    void setMarks(std::vector<std::uint32_t> rows, std::function<QString(std::size_t)> tipOf,
                  const QIcon& icon);
    // The tip of a marked row; empty for a row without a mark.
    QString markTip(int row) const;
    bool hasMarks() const { return !markedRows_.empty(); }
    const QIcon& markIcon() const { return markIcon_; }

  private:
    QString shown(std::size_t row, int column) const;
    QVariant markData(const QModelIndex& index, int role) const;

    std::shared_ptr<const PlaylistRows> rows_;
    QStringList headers_;
    QStringList keys_;
    QColor textColor_;
    QFont boldFont_;
    std::unordered_map<std::uint64_t, QColor> cellColors_;
    std::vector<std::uint32_t> markedRows_;
    std::function<QString(std::size_t)> markTipOf_;
    QIcon markIcon_;
};

}  // namespace korvelin::qt_toolkit
