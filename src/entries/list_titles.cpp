#include "list_titles.h"

#include <algorithm>

namespace korvelin::entries {

std::int32_t listTrackAt(const TitleLines& titleLines, std::int64_t line) {
    const auto it = std::lower_bound(titleLines.begin(), titleLines.end(), line);
    if (it == titleLines.end() || *it != line)
        return 0;
    return static_cast<std::int32_t>(it - titleLines.begin() + 1);
}

std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number) {
    const auto it =
        std::lower_bound(entries.entries.begin(), entries.entries.end(), number,
                         [](const Entry& entry, std::int64_t n) { return entry.number < n; });
    if (it == entries.entries.end() || it->number != number || !it->title.present())
        return 0;
    return listTrackAt(entries.titleLines, it->title.line);
}

}  // namespace korvelin::entries
