#pragma once

#include "entries/part_bases.h"
#include "entries/playlist_entries.h"
#include "playlist/line_reading.h"

#include <QString>

#include <atomic>
#include <functional>

namespace korvelin::formats {

// Where an entry's path is read when its file's name is wanted: in the
// texts of the entries it is read into, or of a part it was read in. An
// entry without a path is named by an empty value added to emptyIn.
struct PathIn {
    const entries::PlaylistEntries& texts;
    entries::EntryValue path;
    entries::TextPool* emptyIn = nullptr;
};

struct ListTitles;

// Gives an entry the title it was written with (written, on writtenLine) or,
// when that is absent or empty, its file's name, as players show such an
// entry; at is the line the name counts as written on. With titles gathered
// (ListTitles), the written title is the one at their end, the name is
// gathered there instead, and the entry's title is closed there as the
// index-th. True when the file's name stands in.
bool giveTitle(entries::Entry& entry, const entries::TextRef* written, std::int64_t writtenLine,
               const PathIn& path, std::int64_t at, ListTitles* titles, std::size_t index);

// Where the entries, lines and texts of a part of a file read on its own,
// numbered from 1, go in those of the whole (entries::PartBases): its entries
// are numbered on after entry entries, and a title the list holds
// (ListTitles) counts on with them.
struct PartBase : entries::PartBases {
    PartBase(std::int64_t lineBase, std::uint32_t poolBase, std::size_t entries)
        : entries::PartBases{lineBase, poolBase, static_cast<std::uint32_t>(entries)},
          entry(entries) {}
    std::size_t entry;
    // The entry's values moved and its number counted on.
    entries::Entry placed(const entries::Entry& entry) const;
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
