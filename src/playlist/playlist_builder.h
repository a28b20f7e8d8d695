#pragma once

#include "bulk_memory.h"
#include "length_statistics.h"
#include "loaded_playlist.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

enum class TextEncoding { Utf8, Windows1251 };

// Classifies lines, one at a time, into the rows, texts and statistics of a
// loaded playlist. Lines in Windows-1251 are classified as they are; only the
// texts that are kept are turned into UTF-8.
class PlaylistBuilder {
  public:
    explicit PlaylistBuilder(TextEncoding encoding);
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

  private:
    // Unit: char for UTF-8, unsigned char for Windows-1251.
    template <typename Unit>
    void addLineAs(const char* begin, const char* end);
    void addRow(RowKind kind, std::int32_t number);
    void addCell(const char* begin, const char* end);
    void storeText(std::vector<char>& pool, const char* begin, const char* end);

    TextEncoding encoding_;
    std::shared_ptr<PlaylistRows> rows_;
    PagePrefault prefault_;  // after rows_, so it is joined before they go
    LengthStatistics lengths_;
    std::optional<QString> caption_;
    std::int64_t visibleRow_ = -1;
};

}  // namespace korvelin
