#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include "fill_vector.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace korvelin::playlist {

// The most characters of a text from the file that the window shows: a longer
// text is cut there and ends in "…". No cell or caption has room for more, and
// laying out megabytes of text would stall every repaint.
constexpr qsizetype kMaxShownChars = 4096;

// A text as the window shows it: whole, or cut at kMaxShownChars.
QString shownText(const QString& text);

// Decodes a stored text. QString::fromUtf8 takes a leading U+FEFF for a
// byte-order mark and drops it; a value from the file keeps every character.
QString textFromUtf8(QByteArrayView utf8);

// A cell as the list shows it, and whether that is less than the whole cell.
struct ShownCell {
    QString text;
    bool cut = false;
};

enum class RowKind : std::uint8_t { Track, Separator, EntryCount, Version };

// A piece of a UTF-8 text pool: the texts of the entries
// (entries::TextPool).
struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One row of the list, kept small: a million of them must stay cheap, and a
// file of summary lines alone has a row for every four bytes. A row's cells
// run up to the next stored row's first one.
struct Row {
    // A summary row whose line had an empty value keeps no cell for it.
    static constexpr std::int32_t kEmptyValue = 8;
    // The track number, from 1, of a track row; minus its kind (and
    // kEmptyValue) for another row, so that a row takes 8 bytes, not 12.
    std::int32_t number = 0;
    std::uint32_t firstCell = 0;  // index of the row's first stored cell
    RowKind kind() const {
        return number > 0 ? RowKind::Track : static_cast<RowKind>(-number & (kEmptyValue - 1));
    }
    bool emptyValue() const { return number < 0 && (-number & kEmptyValue) != 0; }
};
static_assert(sizeof(Row) == 8);

// The titles of the tracks in file order, track k (from 1) at index k - 1,
// stored back to back so that a search can run over them in one sweep.
class TrackNames {
  public:
    std::int32_t count() const { return static_cast<std::int32_t>(starts_.size() - 1); }
    QByteArrayView titleUtf8(std::int32_t track) const;
    QString title(std::int32_t track) const { return textFromUtf8(titleUtf8(track)); }
    // The list row that the load added for the track.
    std::uint32_t row(std::int32_t track) const {
        const auto i = static_cast<std::size_t>(track - 1);
        return i < identity_ ? static_cast<std::uint32_t>(i) : rows_[i - identity_];
    }
    // The whole pool and where each title starts (count() + 1 entries).
    QByteArrayView pool() const {
        return QByteArrayView(pool_.data(), static_cast<qsizetype>(pool_.size()));
    }
    const FillVector<std::uint32_t>& starts() const { return starts_; }

  private:
    friend class PlaylistBuilder;
    friend struct RowPools;
    FillVector<char> pool_;
    FillVector<std::uint32_t> starts_{0};
    // The rows of the tracks after the first identity_, which are rows 0 to
    // identity_ - 1: a list of tracks alone keeps no table.
    FillVector<std::uint32_t> rows_;
    std::size_t identity_ = 0;
};

// The lengths of tracks whose rows are another format's entries, one row
// each (PlaylistBuilder::addTracks): track index + 1's, none when it has none.
class LengthCells {
  public:
    virtual ~LengthCells() = default;
    virtual std::optional<QByteArrayView> lengthUtf8(std::size_t index) const = 0;
};

// Everything the list shows after a load. The texts that can be derived (track
// numbers, the row labels, the seconds suffix) are made when asked for.
class PlaylistRows {
  public:
    std::size_t rowCount() const {
        return lengthCells_ ? static_cast<std::size_t>(tracks_.count()) : rows_.size() + pairs_;
    }
    // The row shown at index: a stored count row is shown as a separator row
    // without cells and then itself.
    Row row(std::size_t index) const { return stored(index).row; }
    // First-column text of a row.
    QString text(std::size_t index) const;
    bool bold(std::size_t index) const;
    // Number of sub-items (columns after the first) the row holds.
    std::uint32_t subItemCount(std::size_t index) const;
    // Sub-item 1 is the second column; empty past the row's last sub-item.
    QString subItem(std::size_t index, std::uint32_t subIndex) const;
    // The sub-item as the list shows it (shownText), decoding no more of a
    // long text than is shown; a cut length loses its seconds suffix.
    QString shownSubItem(std::size_t index, std::uint32_t subIndex) const;
    // The same, with whether it was cut for length.
    ShownCell shownCell(std::size_t index, std::uint32_t subIndex) const;
    // A stored sub-item's UTF-8 bytes as the file had the value, without the
    // seconds suffix: a track's title is sub-item 1 and its length lines
    // follow. Empty past the row's last sub-item.
    QByteArrayView subItemUtf8(std::size_t index, std::uint32_t subIndex) const;
    const TrackNames& tracks() const { return tracks_; }

  private:
    friend class PlaylistBuilder;
    friend struct RowPools;
    // A shown row as stored: the stored row's index, and the row shown.
    struct Stored {
        std::size_t index;
        Row row;
    };
    static constexpr std::size_t kPairBlock = 64;
    static constexpr std::size_t kNoPair = static_cast<std::size_t>(-1);
    Stored stored(std::size_t index) const;
    // Indexes the count rows, once they are all in.
    void indexPairs();
    ShownCell cellText(std::size_t index, std::uint32_t subIndex, bool shown) const;
    std::uint32_t cellCount(const Stored& s) const;
    std::uint32_t subItemCount(const Stored& s) const;
    // A sub-item of a shown row, subIndex within its count.
    QByteArrayView subItemUtf8(const Stored& s, std::uint32_t subIndex) const;
    // The stored rows, a count row standing for the separator before it too:
    // a file of count lines alone keeps 8 bytes a line, not 16.
    FillVector<Row> rows_;
    std::size_t pairs_ = 0;            // stored count rows, shown as two each
    std::size_t firstPair_ = kNoPair;  // the first one; rows before it are shown as stored
    // The count rows' stored places when they are few; else the count rows
    // before each block of kPairBlock stored rows (pairBlocks_).
    FillVector<std::uint32_t> pairIndex_;
    bool pairBlocks_ = false;
    // Where each stored cell starts in cellText_ (cells + 1 entries): cells are
    // back to back, and a million length cells take 4 MB less than as TextRefs.
    FillVector<std::uint32_t> cellStarts_{0};
    FillVector<char> cellText_;
    TrackNames tracks_;
    // Rows that are tracks alone, one a track, read their lengths here
    // instead of from rows and cells of their own, which stay empty.
    std::shared_ptr<const LengthCells> lengthCells_;
};

// Every pool of the rows' storage, in one list, as references in a tuple: what
// sizes, grows, copies or empties the storage goes through it, so that a pool
// is added here alone (and, if it holds indices, rebased in the builder).
struct RowPools {
    enum Pool { kRows, kCells, kCellText, kTrackRows, kTitleStarts, kTitles, kCount };
    template <typename Rows>
    static auto of(Rows& r) {
        return std::tie(r.rows_, r.cellStarts_, r.cellText_, r.tracks_.rows_, r.tracks_.starts_,
                        r.tracks_.pool_);
    }
};

}  // namespace korvelin::playlist
