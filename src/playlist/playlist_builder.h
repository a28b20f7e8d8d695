#pragma once

#include "bulk_memory.h"
#include "length_statistics.h"
#include "loaded_playlist.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

// Classifies UTF-8 lines, one at a time, into the rows, texts and statistics
// of a loaded playlist.
class PlaylistBuilder {
  public:
    PlaylistBuilder();
    void addLine(const char* begin, const char* end);
    // Makes room for what is there so far times factor, so that a large load
    // grows its storage once instead of by doubling.
    void reserveScaled(double factor);
    LoadedPlaylist finish();

  private:
    void addRow(RowKind kind, std::int32_t number);
    void addCell(const char* begin, const char* end);

    std::shared_ptr<PlaylistRows> rows_;
    PagePrefault prefault_;  // after rows_, so it is joined before they go
    LengthStatistics lengths_;
    std::optional<QString> caption_;
    std::int64_t visibleRow_ = -1;
};

}  // namespace korvelin
