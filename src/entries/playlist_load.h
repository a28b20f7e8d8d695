#pragma once

// One load of a playlist file: one reading of its bytes feeds both the list's
// rows (src/playlist, PlaylistLoader) and the entries (EntriesReading), on
// threads where the file is large. It sits here rather than beside
// LoadedPlaylist because the list's reading knows nothing of entries; this is
// the lowest folder that knows both.

#include "playlist_entries.h"
#include "playlist/line_reading.h"
#include "playlist/loaded_playlist.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvelin::entries {

struct PlaylistLoad {
    std::optional<playlist::LoadedPlaylist> playlist;  // the list's rows, statistics, caption
    // The entries of the same bytes, each joined to its track (PlaylistEntries::join).
    std::shared_ptr<const PlaylistEntries> entries;
    std::optional<FileStamp> stamp;  // the file's, taken before it was read
    QString error;                   // the message for the user when there is no playlist
};

// Reads the playlist at a path with the list's refusals and messages
// (playlist::readPlaylistFile), the entries beside the rows.
PlaylistLoad loadPlaylistFile(const QString& path, const playlist::ReadOptions& options = {});

}  // namespace korvelin::entries
