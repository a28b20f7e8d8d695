#include "entry_rows.h"

#include "playlist/playlist_builder.h"

#include <algorithm>

namespace korvelin::formats {

playlist::LoadedPlaylist rowsFromEntries(const entries::PlaylistEntries& entries) {
    playlist::PlaylistBuilder builder(playlist::TextEncoding::Utf8);
    // The storage is sized once, from the first entries, as a reading sizes it.
    constexpr std::size_t kSample = 1024;
    const std::size_t count = entries.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i == kSample)
            builder.reserveScaled(static_cast<double>(count) / kSample * 1.02);
        const entries::Entry& entry = entries.entries[i];
        builder.addTrack(entries.utf8(entry.title), entry.length.present()
                                                        ? std::optional(entries.utf8(entry.length))
                                                        : std::nullopt);
    }
    playlist::LoadedPlaylist loaded = builder.finish();
    if (entries.playlistName.present())
        loaded.caption = entries.text(entries.playlistName);
    return loaded;
}

}  // namespace korvelin::formats
