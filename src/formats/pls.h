#pragma once

// PLS, the format Korvelin was made for: its description, and where its
// reading rules are.
//
// PLS is read by two sets of rules on purpose. The list keeps the designed
// reading: a line is a title or a length by its case-sensitive prefix
// ("Title", "Length"), whatever its number, as the design's list shows it
// (`playlist::rules::classify` in playlist/pls_line_rules.h). The entries,
// which the check, the export and the repair use, read the format as players
// do: FileN, TitleN and LengthN grouped by N, keys in any letter case, every
// line with its number (`entries::readEntries` in entries/playlist_entries.h).
// Both read the same bytes through the reader's seam; joining them by title
// line is `entries::TitleLines`.

#include "format.h"

namespace korvelin::formats {

const Format& pls();

}  // namespace korvelin::formats
