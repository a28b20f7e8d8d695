#pragma once

#include "bulk_memory.h"
#include "length_statistics.h"
#include "line_reading.h"
#include "loaded_playlist.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace korvelin::playlist {

// Classifies lines, one at a time, into the rows, texts and statistics of a
// loaded playlist. Lines in Windows-1251 are classified as they are; only the
// texts that are kept are turned into UTF-8. As a part it takes the lines of
// one chunk, to be stitched into the builder of the whole by place and fill.
class PlaylistBuilder final : public LinePart {
  public:
    // A part builds a piece of the file on its own, to be appended to the
    // builder of everything before it: it keeps the lengths that come before
    // its first row for the row added last before it.
    enum class Role { Whole, Part };
    explicit PlaylistBuilder(TextEncoding encoding, Role role = Role::Whole);
    TextEncoding encoding() const { return encoding_; }
    void addLine(const char* begin, const char* end, LineEnd) override {
        if (encoding_ == TextEncoding::Utf8)
            addLineAs<char>(begin, end);
        else
            addLineAs<unsigned char>(begin, end);
    }
    // Empties a part for the next chunk, keeping the room of its storage.
    void clear() override;
    // A track as a title line and, when given, one length line after it would
    // add it, for playlists of formats that are read otherwise; only for a
    // whole UTF-8 builder.
    void addTrack(QByteArrayView titleUtf8, std::optional<QByteArrayView> lengthUtf8);
    // Tracks whose UTF-8 titles another format's reading gathered back to
    // back (starts as TrackNames::starts), one row each: the rows take the
    // titles instead of a copy and read each track's length from lengths,
    // which they keep, instead of keeping cells of their own. Only for a
    // fresh whole UTF-8 builder.
    void addTracks(FillVector<char> titles, FillVector<std::uint32_t> starts,
                   std::shared_ptr<const LengthCells> lengths);
    // Makes room for what is there so far times factor, so that a large load
    // grows its storage once instead of by doubling.
    void reserveScaled(double factor);
    LoadedPlaylist finish();

    // Where place() put a part in this builder's storage, pool by pool.
    struct Placement {
        std::array<std::size_t, RowPools::kCount> from{};   // the part's first element that goes
        std::array<std::size_t, RowPools::kCount> at{};     // where it goes here
        std::array<std::size_t, RowPools::kCount> count{};  // how many go
        std::array<void*, RowPools::kCount> room{};         // the room made for them
        Row* heldRow = nullptr;  // the row held back by the placement before, now final
        Row heldValue;
        std::int32_t tracksAt = 0;  // the tracks before the part's
        std::uint32_t shownAt = 0;  // the rows shown before the part's
    };
    // The steps of stitching a part in (see line_reading.h): place() makes the
    // room and counts the statistics, fill() copies the part into that room,
    // touching nothing else. The part's last row is held back until the next
    // placement with rows hands it to its fill(), or finish() or makeRoomFor()
    // writes it.
    bool hasRoomFor(const PlaylistBuilder& part) const;
    // Makes room for the part and what is there times factor more.
    void makeRoomFor(const PlaylistBuilder& part, double factor);
    Placement place(const PlaylistBuilder& part);
    static void fill(const PlaylistBuilder& part, const Placement& at);

  private:
    // Unit: char for UTF-8, unsigned char for Windows-1251.
    template <typename Unit>
    void addLineAs(const char* begin, const char* end);
    void addRow(RowKind kind, std::int32_t number, bool emptyValue = false);
    // A summary line's row; its value is a cell unless it is empty.
    void addSummaryRow(RowKind kind, const char* begin, const char* end);
    std::size_t shownRows() const { return rows_->rows_.size() + rows_->pairs_; }
    // The row of the next track, whose title is already in the pool.
    void addTrackRow();
    void addTitle(const char* begin, const char* end);
    template <typename Unit>
    void addLength(const char* begin, const char* end);
    void addCell(const char* begin, const char* end);
    template <typename Pool>
    void storeText(Pool& pool, const char* begin, const char* end);
    void flushHeldRow();

    TextEncoding encoding_;
    bool part_;
    std::uint32_t cellsBeforeFirstRow_ = 0;  // a part's cells for an earlier row
    // A part keeps the row of every track; its first identityPrefix_ tracks
    // are its first rows, which the whole need not keep after tracks alone.
    std::size_t identityPrefix_ = 0;
    bool holdsLastRow_ = false;              // the last row is heldRow_, not yet stored
    Row heldRow_;
    std::shared_ptr<PlaylistRows> rows_;
    PagePrefault prefault_;  // after rows_, so it is joined before they go
    LengthStatistics lengths_;
    std::optional<QString> caption_;
    std::int64_t visibleRow_ = -1;
};

// The list's consumer of the lines: a whole builder for each reading, and
// builders as parts for the chunked road.
class PlaylistLoader final : public LineConsumer {
  public:
    void start(TextEncoding encoding, std::int64_t expectedBytes) override;
    void addLine(const char* begin, const char* end, LineEnd lineEnd) override {
        whole_->addLine(begin, end, lineEnd);
    }
    void expectMore(double factor) override { whole_->reserveScaled(factor); }
    void finish() override { result_ = whole_->finish(); }

    std::unique_ptr<LinePart> newPart() override;
    bool hasRoomFor(const LinePart& part) const override;
    void makeRoomFor(const LinePart& part, double factor) override;
    std::function<void()> place(LinePart& part) override;

    // The playlist of the reading that finished.
    LoadedPlaylist take() { return std::move(result_); }

  private:
    std::optional<PlaylistBuilder> whole_;
    LoadedPlaylist result_;
};

}  // namespace korvelin::playlist
