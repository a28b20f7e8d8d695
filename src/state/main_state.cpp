#include "main_state.h"

#include "playlist/loaded_playlist.h"

namespace korvelin::state {

using playlist::LoadedPlaylist;
using playlist::PlaylistStats;
using playlist::TrackNames;

void MainState::takeLoaded(const LoadedPlaylist& playlist) {
    const PlaylistStats& stats = playlist.stats;
    total_len = stats.total_len;
    track_cnt = stats.track_cnt;
    min_len = stats.min_len;
    max_len = stats.max_len;
    // The titles live as long as the rows that hold them.
    track_names = std::shared_ptr<const TrackNames>(playlist.rows, &playlist.rows->tracks());
    if (playlist.lastRow >= 0)
        cur_item = playlist.lastRow;
}

}  // namespace korvelin::state
