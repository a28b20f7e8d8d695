#pragma once

// PLS, the format Korvelin was made for: its description, and where its
// reading rules are.
//
// PLS is read by two sets of rules on purpose, and both stay as they are.
// The list keeps the designed reading: a line is a title or a length by its
// case-sensitive prefix ("Title", "Length"), whatever its number, and the
// playlist's name, count and version are cut at fixed places, as the design's
// list shows them (`playlist::classifyLine`, on the reader's hot path
// `playlist::rules::classify` in playlist/pls_line_rules.h). The entries,
// which the check, the export and the repair use, read the format as players
// do: FileN, TitleN and LengthN grouped by N, keys in any letter case, every
// line with its number (`entries::readEntries`, its key table `keyOf` in
// entries/playlist_entries.cpp). Both read the same bytes through the reader's
// seam in one load; `entries::TrackEntryJoin` joins the list's tracks to the
// entries. Why two: the list must show what the designed program shows, and
// the check and the export must see what a player will play.

#include "format.h"
#include "playlist/pls_line.h"  // the list's rules

namespace korvelin::formats {

const Format& pls();

}  // namespace korvelin::formats
