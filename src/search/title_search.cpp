#include "title_search.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace korvelin::search {

using playlist::TrackNames;

std::int32_t findTitle(const TrackNames& names, std::int32_t first, std::int32_t last,
                       QStringView fragment) {
    first = std::max(first, 1);
    last = std::min(last, names.count());
    if (first > last)
        return 0;

    const auto& starts = names.starts();
    const auto titleStart = [&](std::int32_t track) {
        return starts[static_cast<std::size_t>(track - 1)];
    };
    const auto titleEnd = [&](std::int32_t track) {
        return starts[static_cast<std::size_t>(track)];
    };

    if (fragment.isEmpty()) {
        for (std::int32_t k = first; k <= last; ++k) {
            if (titleEnd(k) > titleStart(k))
                return k;
        }
        return 0;
    }

    // Titles are valid UTF-8 back to back, so a byte match that lies inside one
    // title is a match of whole characters; one sweep covers every title.
    const QByteArray needle = fragment.toUtf8();
    const char* pool = names.pool().data();
    const std::uint32_t end = titleEnd(last);
    std::uint32_t from = titleStart(first);
    while (end - from >= static_cast<std::uint32_t>(needle.size())) {
        const void* hit = ::memmem(pool + from, end - from, needle.constData(),
                                   static_cast<std::size_t>(needle.size()));
        if (!hit)
            return 0;
        const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - pool);
        // The title in which the match begins; it must also end there.
        const auto next =
            std::upper_bound(starts.begin() + first, starts.begin() + last + 1, offset);
        const auto track = static_cast<std::int32_t>(next - starts.begin());
        if (offset + static_cast<std::uint32_t>(needle.size()) <= titleEnd(track))
            return track;
        from = titleEnd(track);
    }
    return 0;
}

}  // namespace korvelin::search
