#pragma once

// The list's rows made from entries that a reader of another format gave:
// one track row for each entry in its order, its title and its length cell as
// a PLS file's title and length lines give them, and no summary rows, since
// such formats declare no count and no version.

#include "entries/playlist_entries.h"
#include "playlist/loaded_playlist.h"

namespace korvelin::formats {

// The rows, the statistics and the caption (the playlist's name) of entries.
playlist::LoadedPlaylist rowsFromEntries(const entries::PlaylistEntries& entries);

}  // namespace korvelin::formats
