#pragma once

#include "text_pool.h"

#include <QString>

#include <cstdint>

namespace korvelin::entries {

// What is wrong at a line, in the order the report lists kinds found on one line.
enum class FindingKind : std::uint8_t {
    FileNotFound,     // nothing at the local path; detail: the resolved path
    FolderNotFile,    // the path names a folder; detail: the resolved path
    OtherSystemPath,  // a drive letter or \\server path; detail: the path as written
    RepeatedEntry,  // same cleaned path or address as an earlier entry; detail: "как запись M"
    NoFilePath,          // title or length but no file line (or an empty one)
    NoTitle,             // a file but no title line: the list shows no row
    RepeatedNumber,      // a second line of one kind with one number; detail: the key
    LengthNotNumber,     // detail: the value
    EntryCountMismatch,  // detail: "указано X, найдено Y"
    KeyInOtherCase,      // detail: the key as written
    BlankBeforeKey,
    UnrecognisedLine,  // detail: the line, cut at kMaxLineDetail characters
    NoPlaylistHeader,  // at line 1
};
constexpr int kFindingKindCount = 13;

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
