#pragma once

#include "entries/playlist_entries.h"
#include "playlist/line_reading.h"

#include <QString>

#include <atomic>
#include <functional>

namespace korvelin::formats {

// Where the entries, lines and texts of a part of a file read on its own,
// numbered from 1, go in those of the whole: after lineBase lines, text bytes
// and entry entries; a title the list holds (ListTitles) counts on with the
// entries.
struct PartBase {
    std::int64_t line = 0;
    std::uint32_t text = 0;
    std::size_t entry = 0;
    entries::EntryValue moved(entries::EntryValue value) const;
    entries::Entry moved(const entries::Entry& entry) const;
    // The part's findings, playlist name and line ends, taken into the whole's.
    void takeRest(entries::PlaylistEntries& to, const entries::PlaylistEntries& from) const;
};

// Appends the entries, findings and line ends that a part of a file read on
// its own, numbered from 1, to those of everything before it: its entries
// numbered on, its lines moved by lineBase, its texts taken into the pool,
// its playlist name, if any, taking the place of any before (PartBase). The
// index of the part's first entry.
std::size_t appendEntries(entries::PlaylistEntries& to, const entries::PlaylistEntries& from,
                          std::int64_t lineBase);

// What a reading does last: the findings in line order, and the entries
// marked as the list's tracks in their order (the list shows entry k as track k).
void finishEntries(entries::PlaylistEntries& entries);

// Reads the file at a path into entries with one format's reading, with the
// list's refusals (regular files only, the size limit), its messages and its
// answer to memory running out. read returns the reason of a failure in
// Russian, empty when the entries stand. A set cancel flag makes the source
// fail, and the load ends with no entries and no message; progress, when
// given, follows the bytes read.
using EntriesReading =
    std::function<QString(playlist::PlaylistSource& source, entries::PlaylistEntries& out)>;
entries::EntriesLoad readEntriesFileWith(const QString& path, const EntriesReading& read,
                                         const std::atomic<bool>* cancel = nullptr,
                                         entries::ReadProgress* progress = nullptr);

}  // namespace korvelin::formats
