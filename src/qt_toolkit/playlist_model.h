#pragma once

#include "playlist/playlist_data.h"
#include "toolkit/toolkit.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QIcon>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvelin::qt_toolkit {

using playlist::PlaylistRows;

// The list's rows as a table model over the compact rows of one load. Its
// columns are named values, added by key in the order the window asks for.
class PlaylistModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // What a column shows of a row; its key is the one the window adds it by.
    enum Column {
        NumberColumn,  // "tracknum": a track's number or a summary row's label
        TitleColumn,   // "trackname": a track's title or a summary row's value
        LengthColumn,  // "tracklen": the first length line, with its seconds suffix
        ColumnKindCount
    };

    explicit PlaylistModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Adds the column named by key with the header text; an unknown key adds
    // nothing and says so, since no column could show anything under it.
    bool addColumn(const QString& text, const QString& key);
    QString columnKey(int column) const;
    // The named column of a key; none for an unknown key.
    static std::optional<Column> columnOfKey(const QString& key);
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
    struct AddedColumn {
        Column column;
        QString header;
    };
    // A row's cell in a column as shown; none where the row holds no such cell.
    std::optional<playlist::ShownCell> cell(std::size_t row, Column column) const;
    std::optional<playlist::ShownCell> cell(const QModelIndex& index) const;
    QVariant markData(const QModelIndex& index, int role) const;

    std::shared_ptr<const PlaylistRows> rows_;
    std::vector<AddedColumn> columns_;
    QColor textColor_;
    QFont boldFont_;
    std::unordered_map<std::uint64_t, QColor> cellColors_;
    std::vector<std::uint32_t> markedRows_;
    std::function<QString(std::size_t)> markTipOf_;
    QIcon markIcon_;
};

}  // namespace korvelin::qt_toolkit
