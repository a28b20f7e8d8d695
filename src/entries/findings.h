#pragma once

#include "text_pool.h"

#include <QString>

#include <cstdint>

namespace korvelin::entries {

// What is wrong at a line, in the order the report lists kinds found on one line.
enum class FindingKind : std::uint8_t {
    FileNotFound,     // nothing at the local path; detail: the resolved path
    FolderNotFile,    // the path names a folder; detail: the resolved path
    NoAccess,         // stat was refused the path (EACCES); detail: the resolved path
    OtherSystemPath,  // a drive letter or \\server path; detail: the path as written
    BackslashInPath,  // a local path with '\', which other players take as part of a name
    RepeatedEntry,  // same cleaned path or address as an earlier entry; detail: "как запись M"
    NoFilePath,      // title or length but no file line (or an empty one)
    ExtinfWithoutPath,  // an M3U #EXTINF line with no path before the next one or the end
    NoTrackLocation,    // an XSPF <track> without <location>
    NoTitle,         // a file but no title line: the list shows no row
    RepeatedNumber,  // a second line of one kind with one number; detail: the key
    EntriesOutOfOrder,  // the first entry after a higher one; detail: "запись N после записи M"
    TitlesApart,         // every TitleN after every FileN, no entry's lines together
    LengthNotNumber,     // detail: the value
    FractionalLength,    // plain seconds with a point; detail: the value
    EntryCountMismatch,  // detail: "указано X, найдено Y"
    KeyInOtherCase,      // detail: the key as written
    LeadingZeros,        // a key's number starts with 0; detail: the key as written
    BlankBeforeKey,
    BlankBeforeEquals,  // detail: the key as written
    UnrecognisedLine,   // detail: the line, cut at kMaxLineDetail characters
    ByteOrderMark,      // at line 1
    LinesBeforeHeader,  // at the first line before [playlist]
    BlankBeforeHeader,  // at the header's line
    NoPlaylistHeader,   // at line 1
    Windows1251,        // at line 1: the file is not UTF-8
};
constexpr int kFindingKindCount = 26;

// Whether the kind is one of the ways other players read the file otherwise
// than Korvelin does, though it reads it well.
bool readsDifferently(FindingKind kind);

// How much of an unrecognised line its finding shows.
constexpr int kMaxLineDetail = 200;

// The text of the column "Что не так".
QString findingText(FindingKind kind);

struct Finding {
    std::int64_t line = 0;   // from 1
    std::int64_t entry = 0;  // the entry's number N; 0 for a line of no entry
    FindingKind kind = FindingKind::UnrecognisedLine;
    TextRef detail;  // in the pool of whatever holds the finding
    // The list's number of the entry's track, for the report to name the row a
    // person sees; 0 when the list shows the entry in no row or is not known.
    std::int32_t listTrack = 0;
};

}  // namespace korvelin::entries
