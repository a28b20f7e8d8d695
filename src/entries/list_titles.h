#pragma once

// Which track of the list an entry is. The list keeps its own reading: its
// track k is the k-th line it takes for a title (a line starting "Title", as
// written), which need not be an entry's title line, nor the other way round;
// the entry reading notes those lines as it goes (PlaylistEntries::titleLines).

#include "playlist_entries.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvelin::entries {

// The list track whose title is the line, 0 when the list takes no title there.
std::int32_t listTrackAt(const TitleLines& titleLines, std::int64_t line);

// The list track of the entry numbered N: the one whose title is the entry's
// title line; 0 when there is no such entry or the list shows it in no row.
std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number);

// Gives each finding the list's number of its entry (Finding::listTrack), 0
// for none, where the list of trackCount tracks was read from the same bytes.
void numberInList(std::vector<Finding>& findings, const PlaylistEntries& entries,
                  std::int32_t trackCount);

// Why the list shows the entry numbered N in no row, as a sentence for a box:
// it has no title line, or its title line is not one the list takes.
QString notInListReason(const PlaylistEntries& entries, std::int64_t number);

}  // namespace korvelin::entries
