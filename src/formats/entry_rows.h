#pragma once

// The list's rows made from entries that a reader of another format gave:
// one track row for each entry in its order, its title and its length cell as
// a PLS file's title and length lines give them, and no summary rows, since
// such formats declare no count and no version.

#include "entries/playlist_entries.h"
#include "playlist/fill_vector.h"
#include "playlist/loaded_playlist.h"

#include <QByteArrayView>

#include <cstdint>
#include <memory>

namespace korvelin::formats {

// The rows, the statistics and the caption (the playlist's name) of entries.
playlist::LoadedPlaylist rowsFromEntries(const entries::PlaylistEntries& entries);

// The entries' titles as a reading for the window gathers them: UTF-8, back
// to back in entry order, for the list's rows to take whole. The title of
// entry i is then {i, kListTitle} (PlaylistEntries::kListTitle), so that
// each title is kept once, in the rows.
struct ListTitles {
    playlist::FillVector<char> pool;
    playlist::FillVector<std::uint32_t> starts{0};  // where each title starts, and the end

    std::size_t count() const { return starts.size() - 1; }
    std::size_t bytes() const { return pool.size(); }
    // Bytes for the title being gathered, the next count().
    void append(QByteArrayView utf8);
    // The room for n more bytes of it, to be written, then cut to what was.
    char* extend(std::size_t n);
    void cutTo(std::size_t bytes) { pool.resize(bytes); }
    // The title gathered since the last one ends here.
    void close() { starts.push_back(static_cast<std::uint32_t>(pool.size())); }
    // Forgets the titles, keeping the room.
    void clear();
    // Where the closed titles of a part read on its own go after these:
    // claimed by roomFor, while nothing else writes these, and written by
    // fill, on any thread, before these are read or grow again.
    struct Room {
        char* bytes = nullptr;
        std::uint32_t* starts = nullptr;
        std::uint32_t base = 0;  // where the part's first title starts here
    };
    Room roomFor(const ListTitles& part);
    static void fill(const Room& room, const ListTitles& part);
    void appendClosed(const ListTitles& part) { fill(roomFor(part), part); }
    // The reference an entry holds to its title, the index-th gathered.
    static entries::TextRef ref(std::size_t index) {
        return {static_cast<std::uint32_t>(index), entries::PlaylistEntries::kListTitle};
    }
};

// The rows of entries whose titles a reading gathered, one for each entry,
// and those entries, which the rows keep: the rows take the titles and read
// each length from the entries, which read their titles from the rows
// (PlaylistEntries::listTitles), so that no text or table is kept twice.
struct RowsOfEntries {
    playlist::LoadedPlaylist playlist;
    std::shared_ptr<const entries::PlaylistEntries> entries;  // held, the rows stay
};
RowsOfEntries rowsTakingTitles(entries::PlaylistEntries entries, ListTitles titles);

}  // namespace korvelin::formats
