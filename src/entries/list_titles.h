#pragma once

// Which track of the list an entry is. The list keeps its own reading: its
// track k is the k-th line it takes for a title (a line starting "Title", as
// written), which need not be an entry's title line, nor the other way round.

#include "playlist_entries.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin::entries {

// The numbers of the lines the list takes for titles, ascending: the list's
// track k is at titleLines[k - 1].
using TitleLines = std::vector<std::int64_t>;

// The list track whose title is the line, 0 when the list takes no title there.
std::int32_t listTrackAt(const TitleLines& titleLines, std::int64_t line);

// The list track of the entry numbered N: the one whose title is the entry's
// title line; 0 when there is no such entry or the list shows it in no row.
std::int32_t listTrackOfEntry(const PlaylistEntries& entries, const TitleLines& titleLines,
                              std::int64_t number);

// The title lines of bytes in memory, numbered as the entry reading numbers them.
TitleLines readTitleLines(QByteArrayView bytes);

// The title lines of the file at a path, read with the refusals of the list's
// load; none when it cannot be read or the cancel flag is set meanwhile.
std::optional<TitleLines> readTitleLinesFile(const QString& path,
                                             const std::atomic<bool>* cancel = nullptr);

}  // namespace korvelin::entries
