/*
 * Picks the format by the file's name, runs its reading, then builds rows and shared entries from
 * the result. A failure comes back in the load's error, with neither rows nor entries.
 */
#include "loading.h"

#include "entry_rows.h"
#include "formats.h"
#include "pls.h"

#include "playlist/playlist_file.h"

#include <memory>
#include <new>
#include <utility>

namespace korvelin::formats {

entries::PlaylistLoad loadPlaylist(const QString& path) {
    const Format& format = readFormatOf(path);
    if (&format == &pls())
        return entries::loadPlaylistFile(path);
    entries::PlaylistLoad load;
    // Read for the list, each title is kept once, by the rows.
    ListTitles titles;
    // A format that gets here has a reader: readFormatOf returns one without only as PLS, handled
    // above.
    entries::EntriesLoad read =
        format.listReader ? format.listReader(path, titles) : format.reader(path, nullptr, nullptr);
    if (!read.entries) {
        load.error = std::move(read.error);
        return load;
    }
    load.stamp = read.stamp;
    // Out of memory here is the load's, as it is while reading.
    try {
        if (format.listReader) {
            RowsOfEntries made = rowsTakingTitles(std::move(*read.entries), std::move(titles));
            load.playlist = std::move(made.playlist);
            load.entries = std::move(made.entries);
        } else {
            // The rows come first, since they read the entries that the next step moves away.
            load.playlist = rowsFromEntries(*read.entries);
            load.entries =
                std::make_shared<const entries::PlaylistEntries>(std::move(*read.entries));
        }
    } catch (const std::bad_alloc&) {
        // The rows may already be set when sharing the entries fails, so both are dropped.
        load.playlist.reset();
        load.entries.reset();
        load.error = playlist::outOfMemoryText(path);
    }
    return load;
}

}  // namespace korvelin::formats
