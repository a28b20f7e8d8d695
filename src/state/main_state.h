#pragma once

#include "playlist/playlist_data.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace korvelin::playlist {
struct LoadedPlaylist;
}

namespace korvelin::state {

// The main window's state fields, shared by the load, the reports and the search.
struct MainState {
    std::int64_t total_len = 0;  // seconds
    std::int32_t track_cnt = 0;
    std::int64_t cur_item = -1;  // the row added or marked last; -1 for none
    QString file_name;
    bool loaded = false;
    std::int32_t find_pos = 0;
    std::shared_ptr<const playlist::TrackNames> track_names =
        std::make_shared<playlist::TrackNames>();
    QString find_text;
    std::int32_t min_len = 0;  // seconds
    std::int32_t max_len = 0;

    // Takes a completed load's statistics, titles and last row; the mark stays
    // where it was when the load added no row. The search fields stay, and
    // loaded is for the caller to set once the load is shown.
    void takeLoaded(const playlist::LoadedPlaylist& playlist);
};

}  // namespace korvelin::state
