/*
 * Feeds one reading of a file to both the list's rows and the entries, and returns both or, on
 * failure, neither.
 */
#include "playlist_load.h"

#include "playlist/playlist_file.h"

#include <new>
#include <utility>

namespace korvelin::entries {

PlaylistLoad loadPlaylistFile(const QString& path, const playlist::ReadOptions& options) {
    PlaylistLoad load;
    // Taken first, so a write during the reading leaves a stamp the file no longer matches.
    load.stamp = fileStamp(path);
    EntriesReading reading(EntriesReading::BesideList{});
    playlist::FileLoad read = playlist::readPlaylistFile(path, options, &reading.consumer());
    if (!read.playlist) {
        load.error = std::move(read.error);
        return load;
    }
    // Out of memory here is the load's, as it is while reading.
    try {
        PlaylistEntries entries = reading.take();
        // Titles shared with the list are bare track indexes, which utf8 looks up through this
        // pointer.
        entries.listTitles = read.playlist->rows;
        load.entries = std::make_shared<const PlaylistEntries>(std::move(entries));
    } catch (const std::bad_alloc&) {
        load.error = playlist::outOfMemoryText(path);
        return load;
    }
    // Moved last, so a failure above leaves no playlist beside its error.
    load.playlist = std::move(read.playlist);
    return load;
}

}  // namespace korvelin::entries
