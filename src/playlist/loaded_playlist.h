#pragma once

#include "playlist_data.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin::playlist {

struct PlaylistStats {
    std::int64_t total_len = 0;
    std::int32_t track_cnt = 0;
    std::int32_t min_len = 0;  // 0 with no counted length
    std::int32_t max_len = 0;
};

// The pure result of reading one playlist: what a load applies to the window.
struct LoadedPlaylist {
    std::shared_ptr<const PlaylistRows> rows;
    PlaylistStats stats;
    std::optional<QString> caption;  // from the last playlist-name line
    std::int64_t visibleRow = -1;    // the last version row, scrolled into view
    std::int64_t lastRow = -1;       // the row added last
};

}  // namespace korvelin::playlist
