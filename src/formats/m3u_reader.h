#pragma once

// M3U and M3U8 playlists read into entries through the reader's seam
// (line_reading.h): a line that is not blank and does not begin with '#' is
// one entry's path or address, the #EXTINF: line before it gives its length
// and title, #PLAYLIST: the playlist's name; every other '#' line is a
// comment. Entries are numbered from 1 in file order; a value's line is the
// line it was written on, and what is found about an entry is found at its
// path's line.

#include "entries/playlist_entries.h"
#include "playlist/line_reading.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>

namespace korvelin::formats {

struct ListTitles;

// How the bytes of an M3U file are decoded: .m3u8 is UTF-8 by definition
// (bytes that are not are shown replaced), .m3u takes the list's rule.
enum class M3uText { ByContent, Utf8 };

// The rule for a file by its extension, in any letter case.
M3uText m3uTextFor(const QString& path);

// Reads the entries of M3U bytes in memory. Given titles, the entries'
// titles are gathered there for the list's rows (rowsTakingTitles) instead
// of kept with the other texts. What the reading finds is kept or not.
entries::PlaylistEntries readM3u(QByteArrayView bytes, M3uText text,
                                 const playlist::ReadOptions& options = {},
                                 ListTitles* titles = nullptr,
                                 entries::ReadFindings findings = entries::ReadFindings::Kept);
// Reads the entries from a source: 0, or the errno of a failed read.
int readM3u(playlist::PlaylistSource& source, M3uText text, entries::PlaylistEntries& out,
            const playlist::ReadOptions& options = {}, ListTitles* titles = nullptr,
            entries::ReadFindings findings = entries::ReadFindings::Kept);
// The file at a path, with the list's refusals (regular files only, the size
// limit) and its messages; the rule by its extension. A set cancel flag
// stops it, with no entries and no message; progress follows the bytes read.
entries::EntriesLoad readM3uFile(const QString& path, const playlist::ReadOptions& options = {},
                                 const std::atomic<bool>* cancel = nullptr,
                                 entries::ReadProgress* progress = nullptr,
                                 ListTitles* titles = nullptr,
                                 entries::ReadFindings findings = entries::ReadFindings::Kept);

}  // namespace korvelin::formats
