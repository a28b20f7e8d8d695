/*
 * Makes the list's rows from a reader's entries, by copying or by taking. rowsFromEntries passes
 * each title and length through a builder and leaves the entries as they were. rowsTakingTitles
 * moves gathered titles into the rows, then ties rows and entries together with shared pointers.
 * ListTitles gathers those titles as one run of bytes and a table of offsets, and joins parts read
 * apart in two steps: roomFor claims the space, fill copies into it.
 */
#include "entry_rows.h"

#include "playlist/playlist_builder.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvelin::formats {

namespace {

void setCaption(playlist::LoadedPlaylist& loaded, const entries::PlaylistEntries& entries) {
    if (entries.playlistName.present())
        loaded.caption = entries.text(entries.playlistName);
}

}  // namespace

playlist::LoadedPlaylist rowsFromEntries(const entries::PlaylistEntries& entries) {
    playlist::PlaylistBuilder builder(playlist::TextEncoding::Utf8);
    // The storage is sized once, from the first entries, as a reading sizes it.
    constexpr std::size_t kSample = 1024;
    const std::size_t count = entries.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Reached only with more than 1024 entries. The factor scales what the first 1024 rows
        // took and adds two percent: 10240 entries give 10.2.
        if (i == kSample)
            builder.reserveScaled(static_cast<double>(count) / kSample * 1.02);
        const entries::Entry& entry = entries.entries[i];
        builder.addTrack(entries.utf8(entry.title), entry.length.present()
                                                        ? std::optional(entries.utf8(entry.length))
                                                        : std::nullopt);
    }
    playlist::LoadedPlaylist loaded = builder.finish();
    setCaption(loaded, entries);
    return loaded;
}

char* ListTitles::extend(std::size_t n) {
    const std::size_t at = pool.size();
    // Growth at least doubles the room, so many short titles do not each reallocate: with 90 of
    // 100 bytes used, 20 more reserve 200. Growing makes pointers from earlier calls stale.
    if (pool.capacity() - at < n)
        pool.reserve(std::max(at + n, 2 * pool.capacity()));
    pool.resize(at + n);
    return pool.data() + at;
}

void ListTitles::append(QByteArrayView utf8) {
    const auto n = static_cast<std::size_t>(utf8.size());
    char* at = extend(n);
    if (n > 0)
        std::memcpy(at, utf8.data(), n);
}

void ListTitles::clear() {
    pool.clear();
    starts.clear();
    // count() is the size less one, so the leading 0 must be there even with no titles.
    starts.push_back(0);
}

ListTitles::Room ListTitles::roomFor(const ListTitles& part) {
    Room room;
    // Taken before extend grows the pool. With 10 bytes here and a part whose starts are 0, 4, 9,
    // base is 10, nine bytes are claimed, and fill writes the starts 14 and 19.
    room.base = static_cast<std::uint32_t>(bytes());
    // The last start, not the pool's size, so a title the part has not closed is left out.
    room.bytes = extend(part.starts.back());
    const std::size_t at = starts.size();
    starts.resize(at + part.count());
    room.starts = starts.data() + at;
    return room;
}

void ListTitles::fill(const Room& room, const ListTitles& part) {
    if (part.starts.back() > 0)
        std::memcpy(room.bytes, part.pool.data(), part.starts.back());
    // The part's first start is skipped, because the end already held here serves as it.
    for (std::size_t i = 1; i < part.starts.size(); ++i)
        room.starts[i - 1] = part.starts[i] + room.base;
}

namespace {

// Entries that the rows made from them keep, and whose lengths they read.
class KeptEntries final : public playlist::LengthCells {
  public:
    explicit KeptEntries(entries::PlaylistEntries read) : entries(std::move(read)) {}
    std::optional<QByteArrayView> lengthUtf8(std::size_t index) const override {
        const entries::EntryValue& length = entries.entries[index].length;
        if (!length.present())
            return std::nullopt;
        return entries.utf8(length);
    }
    entries::PlaylistEntries entries;
};

}  // namespace

RowsOfEntries rowsTakingTitles(entries::PlaylistEntries entries, ListTitles titles) {
    // Titles and entries are matched by index alone: row i takes title i and reads its length from
    // entries[i].
    Q_ASSERT(titles.count() == entries.entries.size());
    auto kept = std::make_shared<KeptEntries>(std::move(entries));
    playlist::PlaylistBuilder builder(playlist::TextEncoding::Utf8);
    builder.addTracks(std::move(titles.pool), std::move(titles.starts), kept);
    RowsOfEntries made{builder.finish(), {}};
    // The parameter was moved from above, so the name is read from the kept entries.
    setCaption(made.playlist, kept->entries);
    // The rows keep the entries, and every holder of the entries holds the
    // rows: the entries' own pointer to the rows keeps nothing alive, which
    // would keep both for ever.
    kept->entries.listTitles = std::shared_ptr<const playlist::PlaylistRows>(
        std::shared_ptr<void>(), made.playlist.rows.get());
    made.entries =
        std::shared_ptr<const entries::PlaylistEntries>(made.playlist.rows, &kept->entries);
    return made;
}

}  // namespace korvelin::formats
