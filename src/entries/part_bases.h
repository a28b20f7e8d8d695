#pragma once

#include "playlist_entries.h"

#include <cstdint>

namespace korvelin::entries {

// Where the lines and texts of a part of a file read on its own, numbered
// from 1 and from 0 in its own storage, go in the whole reading's: after
// line lines, its pooled texts after pool bytes, and its titles that the
// list holds (PlaylistEntries::kListTitle) after listTitle tracks.
struct PartBases {
    std::int64_t line = 0;
    std::uint32_t pool = 0;
    std::uint32_t listTitle = 0;

    TextRef moved(TextRef ref) const {
        ref.offset += ref.size & PlaylistEntries::kListTitle ? listTitle : pool;
        return ref;
    }
    EntryValue moved(EntryValue value) const {
        if (value.present()) {
            value = value.moved(pool, listTitle);
            value.line += static_cast<std::uint32_t>(line);  // a file's lines fit 32 bits
        }
        return value;
    }
    // The entry's values moved; its number is the caller's to move.
    Entry moved(Entry entry) const {
        entry.file = moved(entry.file);
        entry.title = moved(entry.title);
        entry.length = moved(entry.length);
        return entry;
    }
};

}  // namespace korvelin::entries
