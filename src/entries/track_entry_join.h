#pragma once

// Which entry each track of the list is, and which track each entry is. The
// list keeps its own reading: its track k is the k-th line it takes for a
// title (a line starting "Title", as written), which need not be an entry's
// title line, nor the other way round. A track may have no entry (a title line
// of no entry's number) and an entry no track (no title line, or one the list
// does not take).

#include "findings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvelin::entries {

struct PlaylistEntries;

class TrackEntryJoin {
  public:
    TrackEntryJoin() = default;
    // From a reading of one file: the lines the list takes for titles,
    // ascending, and each entry's title line (0 for none), in the entries' order.
    TrackEntryJoin(const std::vector<std::uint32_t>& trackLines,
                   const std::vector<std::uint32_t>& entryTitleLines);
    // Track i is entry i - 1, its title at titleLines[i - 1] (0 for none):
    // for formats whose rows are their entries, several of which may share a line.
    static TrackEntryJoin identity(std::vector<std::uint32_t> titleLines);

    std::int32_t trackCount() const { return static_cast<std::int32_t>(entryOf_.size()); }
    // The track, from 1, of the entry at an index of PlaylistEntries::entries; 0 for none.
    std::int32_t trackOfEntry(std::size_t index) const {
        return index < trackOf_.size() ? trackOf_[index] : 0;
    }
    // The index of the entry of a track from 1; -1 for none.
    std::int64_t entryOfTrack(std::int32_t track) const {
        return track >= 1 && track <= trackCount() ? entryOf_[static_cast<std::size_t>(track - 1)]
                                                   : -1;
    }
    // The file's line of a track's title; 0 for none.
    std::int64_t lineOfTrack(std::int32_t track) const {
        return track >= 1 && static_cast<std::size_t>(track) <= trackLines_.size()
                   ? trackLines_[static_cast<std::size_t>(track - 1)]
                   : 0;
    }

  private:
    std::vector<std::int32_t> trackOf_;       // by entry index
    std::vector<std::int32_t> entryOf_;       // by track - 1
    std::vector<std::uint32_t> trackLines_;   // by track - 1
};

// The list track of the entry numbered N; 0 when there is no such entry or
// the list shows it in no row.
std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number);

// Gives each finding the list's number of its entry (Finding::listTrack), 0
// for none.
void numberInList(std::vector<Finding>& findings, const PlaylistEntries& entries);

// Why the list shows the entry numbered N in no row, as a sentence for a box:
// it has no title line, or its title line is not one the list takes.
QString notInListReason(const PlaylistEntries& entries, std::int64_t number);

}  // namespace korvelin::entries
