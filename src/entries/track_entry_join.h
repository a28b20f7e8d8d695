#pragma once

// Which track of the list each entry is. The list keeps its own reading: its
// track k is the k-th line it takes for a title (a line starting "Title", as
// written), which need not be an entry's title line, nor the other way round. A track may have no
// entry (a title line of no entry's number) and an entry no track (no title line, or one the list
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
    // Read beside the list: an entry is the track whose title its title is
    // (PlaylistEntries::kListTitle), so nothing more is kept.
    static TrackEntryJoin byListTitles(std::int32_t trackCount);
    // Track i is entry i - 1: for formats whose rows are their entries.
    static TrackEntryJoin identity(std::size_t count);

    std::int32_t trackCount() const { return trackCount_; }
    // The track, from 1, of the entry at an index of PlaylistEntries::entries; 0 for none.
    std::int32_t trackOfEntry(const PlaylistEntries& entries, std::size_t index) const;

  private:
    enum class Kind : std::uint8_t { Stored, ListTitles, Identity };
    Kind kind_ = Kind::Stored;
    std::int32_t trackCount_ = 0;
    std::vector<std::int32_t> trackOf_;  // by entry index, when Stored
};

// The list track of the entry numbered N; 0 when there is no such entry or
// the list shows it in no row.
std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number);

// The list's number of each finding's entry's track (CheckResult::listTracks),
// 0 for none.
std::vector<std::int32_t> numberInList(const FindingList& findings, const PlaylistEntries& entries);

// Why the list shows the entry numbered N in no row, as a sentence for a box:
// it has no title line, or its title line is not one the list takes.
QString notInListReason(const PlaylistEntries& entries, std::int64_t number);

}  // namespace korvelin::entries
