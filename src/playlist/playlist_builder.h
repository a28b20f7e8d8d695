#pragma once

#include "bulk_memory.h"
#include "length_statistics.h"
#include "line_reading.h"
#include "loaded_playlist.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

// Classifies lines, one at a time, into the rows, texts and statistics of a
// loaded playlist. Lines in Windows-1251 are classified as they are; only the
// texts that are kept are turned into UTF-8.
class PlaylistBuilder {
  public:
    // A part builds a piece of the file on its own, to be appended to the
    // builder of everything before it: it keeps the lengths that come before
    // its first row for the row added last before it.
    enum class Role { Whole, Part };
    explicit PlaylistBuilder(TextEncoding encoding, Role role = Role::Whole);
    TextEncoding encoding() const { return encoding_; }
    void addLine(const char* begin, const char* end) {
        if (encoding_ == TextEncoding::Utf8)
            addLineAs<char>(begin, end);
        else
            addLineAs<unsigned char>(begin, end);
    }
    // Makes room for what is there so far times factor, so that a large load
    // grows its storage once instead of by doubling.
    void reserveScaled(double factor);
    LoadedPlaylist finish();

    // Where place() put a part in this builder's storage, for fill().
    struct Placement {
        Row* heldRow = nullptr;  // the row held back by the placement before, now final
        Row heldValue;
        Row* rows = nullptr;  // all of the part's rows but its last, which is held back
        std::size_t rowCount = 0;
        std::uint32_t cellShift = 0;
        std::int32_t trackShift = 0;
        TextRef* cells = nullptr;
        std::size_t firstCell = 0;  // the part's cells from here on, all of its text from
        std::uint32_t firstText = 0;
        std::uint32_t textShift = 0;
        char* cellText = nullptr;
        std::uint32_t* trackRows = nullptr;
        std::uint32_t rowShift = 0;
        std::uint32_t* starts = nullptr;
        std::uint32_t poolShift = 0;
        char* pool = nullptr;
    };

    // Adds what a part built, as if its lines had come here one by one, in
    // steps, so that parts can be filled in on other threads and this thread
    // touches none of the storage: place() sizes the storage for
    // the part and counts its statistics; the part's last row, to which later
    // lines may still count cells, is held back here until the next placement
    // hands it on to its fill(), or flushHeldRow() writes it. fill() copies the
    // part into the room made, touching nothing but the part and that room.
    // While fills are running, place() may be called only for a part that
    // hasRoomFor(), since making room moves the storage.
    bool hasRoomFor(const PlaylistBuilder& part) const;
    // Makes room for the part and what is there times factor more.
    void makeRoomFor(const PlaylistBuilder& part, double factor);
    Placement place(const PlaylistBuilder& part);
    static void fill(const PlaylistBuilder& part, const Placement& at);
    void flushHeldRow();
    // Empties a part for the next piece, keeping the room of its storage.
    void clearPart();

  private:
    // Unit: char for UTF-8, unsigned char for Windows-1251.
    template <typename Unit>
    void addLineAs(const char* begin, const char* end);
    void addRow(RowKind kind, std::int32_t number);
    void addCell(const char* begin, const char* end);
    template <typename Pool>
    void storeText(Pool& pool, const char* begin, const char* end);

    TextEncoding encoding_;
    bool part_;
    std::uint32_t cellsBeforeFirstRow_ = 0;  // a part's cells for an earlier row
    bool holdsLastRow_ = false;              // the last row is heldRow_, not yet stored
    Row heldRow_;
    std::shared_ptr<PlaylistRows> rows_;
    PagePrefault prefault_;  // after rows_, so it is joined before they go
    LengthStatistics lengths_;
    std::optional<QString> caption_;
    std::int64_t visibleRow_ = -1;
};

}  // namespace korvelin
