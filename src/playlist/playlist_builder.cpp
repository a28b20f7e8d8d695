#include "playlist_builder.h"

#include "formats/pls_rules.h"
#include "pls_line_rules.h"
#include "windows1251.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace korvelin::playlist {

namespace {

// Room for n elements, faulted in by the prefault's thread once it starts
// beside the storage's filling; the bytes of that room.
template <typename Pool>
std::size_t reserveAhead(Pool& pool, std::size_t n, PagePrefault& prefault) {
    pool.reserve(n);
    const std::size_t bytes = pool.capacity() * sizeof(pool[0]);
    prefault.add(pool.data(), bytes);
    return bytes;
}

}  // namespace

PlaylistBuilder::PlaylistBuilder(TextEncoding encoding, Role role)
    : encoding_(encoding),
      part_(role == Role::Part),
      rows_(std::make_shared<PlaylistRows>()),
      lengths_(part_) {}

template <typename Pool>
inline void PlaylistBuilder::storeText(Pool& pool, const char* begin, const char* end) {
    const std::size_t start = pool.size();
    if (encoding_ == TextEncoding::Utf8) {
        pool.resize(start + static_cast<std::size_t>(end - begin));
        if (end != begin)
            std::memcpy(pool.data() + start, begin, static_cast<std::size_t>(end - begin));
        return;
    }
    // Three bytes for each byte and three past the end are the most the writer
    // needs; when the pool has no room for that, the exact size is counted
    // first, so that the pool grows no more than it must.
    const auto n = static_cast<std::size_t>(end - begin);
    if (pool.capacity() - start < 3 * n + 3)
        pool.resize(start + windows1251Utf8Size(begin, end) + 3);
    else
        pool.resize(start + 3 * n + 3);
    pool.resize(static_cast<std::size_t>(writeWindows1251AsUtf8(begin, end, pool.data() + start) -
                                         pool.data()));
}

inline void PlaylistBuilder::addRow(RowKind kind, std::int32_t number, bool emptyValue) {
    // Lines may come straight after parts: the row held back is stored first.
    if (holdsLastRow_)
        flushHeldRow();
    // Written in place: a row put together on the stack and copied whole
    // stalls on reading back its fields' separate stores.
    const auto firstCell = static_cast<std::uint32_t>(rows_->cellStarts_.size() - 1);
    Row& row = rows_->rows_.emplace_back();
    row.number = kind == RowKind::Track
                     ? number
                     : -(static_cast<std::int32_t>(kind) | (emptyValue ? Row::kEmptyValue : 0));
    row.firstCell = firstCell;
    if (kind == RowKind::EntryCount) {
        if (rows_->pairs_++ == 0)
            rows_->firstPair_ = rows_->rows_.size() - 1;
    }
}

inline void PlaylistBuilder::addSummaryRow(RowKind kind, const char* begin, const char* end) {
    addRow(kind, 0, begin == end);
    if (begin != end)
        addCell(begin, end);
}

inline void PlaylistBuilder::addCell(const char* begin, const char* end) {
    if (holdsLastRow_)
        flushHeldRow();
    // Cells always belong to the row added last, so a row's cells stay adjacent.
    // Cells are stored back to back: each ends where the next starts.
    auto& text = rows_->cellText_;
    storeText(text, begin, end);
    rows_->cellStarts_.push_back(static_cast<std::uint32_t>(text.size()));
    // The row added last holds the cell: its cells run to the end.
    if (rows_->rows_.empty())
        ++cellsBeforeFirstRow_;
}

inline void PlaylistBuilder::addTrackRow() {
    TrackNames& tracks = rows_->tracks_;
    const std::int32_t number = tracks.count();
    const std::size_t row = shownRows();
    const auto before = static_cast<std::size_t>(number - 1);
    if (part_) {
        tracks.rows_.push_back(static_cast<std::uint32_t>(row));
        if (identityPrefix_ == before && row == before)
            ++identityPrefix_;
    } else if (tracks.identity_ == before && row == before) {
        ++tracks.identity_;
    } else {
        tracks.rows_.push_back(static_cast<std::uint32_t>(row));
    }
    addRow(RowKind::Track, number);
}

inline void PlaylistBuilder::addTitle(const char* vb, const char* ve) {
    TrackNames& tracks = rows_->tracks_;
    // Track numbers and the position after the last one fit 32 bits.
    if (tracks.count() == std::numeric_limits<std::int32_t>::max() - 1)
        return;
    storeText(tracks.pool_, vb, ve);
    tracks.starts_.push_back(static_cast<std::uint32_t>(tracks.pool_.size()));
    addTrackRow();
}

template <typename Unit>
inline void PlaylistBuilder::addLength(const char* vb, const char* ve) {
    lengths_.count(
        rules::leadingNumber(reinterpret_cast<const Unit*>(vb), reinterpret_cast<const Unit*>(ve)));
    // A length before any row has no row to go to; it still counts above.
    // In a part, the row may come before the part.
    if (part_ || !rows_->rows_.empty())
        addCell(vb, ve);
}

void PlaylistBuilder::addTrack(QByteArrayView title, std::optional<QByteArrayView> length) {
    addTitle(title.data(), title.data() + title.size());
    if (length)
        addLength<char>(length->data(), length->data() + length->size());
}

void PlaylistBuilder::addTracks(FillVector<char> titles, FillVector<std::uint32_t> starts,
                                std::shared_ptr<const LengthCells> lengths) {
    TrackNames& tracks = rows_->tracks_;
    tracks.pool_ = std::move(titles);
    tracks.starts_ = std::move(starts);
    const auto count = static_cast<std::size_t>(tracks.count());
    tracks.identity_ = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<QByteArrayView> length = lengths->lengthUtf8(i))
            lengths_.count(rules::leadingNumber(length->data(), length->data() + length->size()));
    }
    rows_->lengthCells_ = std::move(lengths);
}

template <typename Unit>
void PlaylistBuilder::addLineAs(const char* begin, const char* end) {
    const auto* b = reinterpret_cast<const Unit*>(begin);
    const auto line = formats::pls::classify(b, b + (end - begin));
    if (line.kind == LineKind::None)
        return;
    const char* vb = begin + (line.valueBegin - b);
    const char* ve = begin + (line.valueEnd - b);
    switch (line.kind) {
        case LineKind::None:
            return;
        case LineKind::PlaylistName:
            if (encoding_ == TextEncoding::Utf8) {
                caption_ = textFromUtf8(QByteArrayView(vb, ve - vb));
            } else {
                std::vector<char> utf8;
                storeText(utf8, vb, ve);
                caption_ =
                    textFromUtf8(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
            }
            return;
        case LineKind::Title:
            addTitle(vb, ve);
            return;
        case LineKind::Length:
            addLength<Unit>(vb, ve);
            return;
        case LineKind::EntryCount:
            // Shown as a separator row and the count's row.
            addSummaryRow(RowKind::EntryCount, vb, ve);
            return;
        case LineKind::Version:
            addSummaryRow(RowKind::Version, vb, ve);
            visibleRow_ = static_cast<std::int64_t>(shownRows()) - 1;
            return;
    }
}

template void PlaylistBuilder::addLineAs<char>(const char*, const char*);
template void PlaylistBuilder::addLineAs<unsigned char>(const char*, const char*);

namespace {

using Pool = RowPools::Pool;

// Calls f(pool, index) for each pool of r; f(pool, the same pool of p, index)
// for each pair.
template <typename Rows, typename F, std::size_t... I>
void eachPool(Rows& r, F&& f, std::index_sequence<I...>) {
    auto pools = RowPools::of(r);
    (f(std::get<I>(pools), std::integral_constant<std::size_t, I>()), ...);
}
template <typename Rows, typename F>
void forEachPool(Rows& r, F&& f) {
    eachPool(r, f, std::make_index_sequence<RowPools::kCount>());
}
template <typename Rows, typename F>
void forEachPoolPair(Rows& r, const PlaylistRows& p, F&& f) {
    auto theirs = RowPools::of(p);
    forEachPool(r, [&](auto& mine, auto index) { f(mine, std::get<index>(theirs), index); });
}

template <typename Vector>
bool roomFor(const Vector& v, std::size_t more) {
    return v.capacity() - v.size() >= more;
}

// An element of a part as it stands in the whole: what indexes another pool
// moves by where that pool's part went.
template <std::size_t I, typename T>
T rebased(T value, const PlaylistBuilder::Placement& at) {
    const auto shift = [&at](Pool pool) {
        return static_cast<std::uint32_t>(at.at[pool] - at.from[pool]);
    };
    if constexpr (I == Pool::kRows) {
        value.firstCell += shift(Pool::kCells);
        if (value.kind() == RowKind::Track)
            value.number += at.tracksAt;
    } else if constexpr (I == Pool::kCells) {
        value += shift(Pool::kCellText);
    } else if constexpr (I == Pool::kTrackRows) {
        value += at.shownAt;
    } else if constexpr (I == Pool::kTitleStarts) {
        value += shift(Pool::kTitles);
    }
    return value;
}

}  // namespace

void PlaylistBuilder::reserveScaled(double factor) {
    forEachPool(*rows_, [this, factor](auto& v, auto) {
        const std::size_t bytes = reserveAhead(
            v, static_cast<std::size_t>(static_cast<double>(v.size()) * factor) + 64, prefault_);
        adviseHugePages(v.data(), bytes);
    });
    prefault_.start();
}

LoadedPlaylist PlaylistBuilder::finish() {
    flushHeldRow();
    prefault_.wait();
    rows_->indexPairs();
    LoadedPlaylist result;
    lengths_.report(result.stats);
    result.stats.track_cnt = rows_->tracks_.count();
    result.caption = caption_;
    result.visibleRow = visibleRow_;
    result.lastRow = static_cast<std::int64_t>(rows_->rowCount()) - 1;
    result.rows = std::move(rows_);
    rows_ = std::make_shared<PlaylistRows>();
    return result;
}

bool PlaylistBuilder::hasRoomFor(const PlaylistBuilder& part) const {
    bool room = true;
    forEachPoolPair(
        std::as_const(*rows_), *part.rows_,
        [&room](const auto& v, const auto& p, auto) { room = room && roomFor(v, p.size()); });
    return room;
}

void PlaylistBuilder::makeRoomFor(const PlaylistBuilder& part, double factor) {
    flushHeldRow();  // the storage may move, and only what is stored moves with it
    forEachPoolPair(*rows_, *part.rows_, [factor](auto& v, const auto& p, auto) {
        if (roomFor(v, p.size()))
            return;
        v.reserve(static_cast<std::size_t>(static_cast<double>(v.size() + p.size()) * factor) + 64);
        // The thread that first touches a huge page zeroes all of it: the fillers.
        adviseHugePages(v.data(), v.capacity() * sizeof(v[0]));
    });
}

PlaylistBuilder::Placement PlaylistBuilder::place(const PlaylistBuilder& part) {
    PlaylistRows& r = *rows_;
    const PlaylistRows& p = *part.rows_;
    Placement at;
    // The part's first cells go to this builder's last row, which takes every
    // cell up to the next row's, or nowhere.
    const std::size_t dropped = r.rows_.empty() ? part.cellsBeforeFirstRow_ : 0;
    at.from[Pool::kCells] = 1 + dropped;  // each part's cells start at 0
    at.from[Pool::kCellText] = p.cellStarts_[dropped];
    at.from[Pool::kTitleStarts] = 1;  // each part's titles start at 0
    at.tracksAt = r.tracks_.count();
    at.shownAt = static_cast<std::uint32_t>(shownRows());
    // While the list holds tracks alone, the part's first tracks need no table.
    const auto tracks = static_cast<std::size_t>(at.tracksAt);
    if (r.tracks_.identity_ == tracks && shownRows() == tracks) {
        at.from[Pool::kTrackRows] = part.identityPrefix_;
        r.tracks_.identity_ += part.identityPrefix_;
    }
    if (p.firstPair_ != PlaylistRows::kNoPair && r.firstPair_ == PlaylistRows::kNoPair)
        r.firstPair_ = r.rows_.size() + p.firstPair_;
    r.pairs_ += p.pairs_;

    // Tracks in the part count on from this builder's tracks; the cap on their
    // number is the caller's: it appends parts only below 2 GiB of text.
    forEachPoolPair(r, p, [&at](auto& v, const auto& theirs, auto index) {
        at.at[index] = v.size();
        at.count[index] = theirs.size() - at.from[index];
        v.resize(v.size() + at.count[index]);  // left unset, for fill()
        at.room[index] = v.data() + at.at[index];
    });
    if (!p.rows_.empty()) {
        // The part's last row is held back, the one held before goes with this fill.
        at.count[Pool::kRows] -= 1;
        if (holdsLastRow_) {
            at.heldRow = r.rows_.data() + at.at[Pool::kRows] - 1;
            at.heldValue = heldRow_;
        }
        heldRow_ = rebased<Pool::kRows>(p.rows_.back(), at);
        holdsLastRow_ = true;
    }

    if (part.visibleRow_ >= 0)
        visibleRow_ = static_cast<std::int64_t>(at.shownAt) + part.visibleRow_;
    // A copy of its own: the part's is released on the thread that reuses it.
    if (part.caption_)
        caption_ = QString(part.caption_->constData(), part.caption_->size());
    lengths_.append(part.lengths_);
    return at;
}

void PlaylistBuilder::flushHeldRow() {
    if (holdsLastRow_)
        rows_->rows_.back() = heldRow_;
    holdsLastRow_ = false;
}

void PlaylistBuilder::fill(const PlaylistBuilder& part, const Placement& at) {
    if (at.heldRow)
        *at.heldRow = at.heldValue;
    forEachPool(std::as_const(*part.rows_), [&at](const auto& v, auto index) {
        using T = std::decay_t<decltype(v[0])>;
        auto* room = static_cast<T*>(at.room[index]);
        const T* from = v.data() + at.from[index];
        if constexpr (std::is_same_v<T, char>) {
            if (at.count[index] > 0)
                std::memcpy(room, from, at.count[index]);
        } else {
            for (std::size_t i = 0; i < at.count[index]; ++i)
                room[i] = rebased<index>(from[i], at);
        }
    });
}

void PlaylistBuilder::clear() {
    forEachPool(*rows_, [](auto& v, auto) { v.clear(); });
    rows_->tracks_.starts_.push_back(0);
    rows_->cellStarts_.push_back(0);
    cellsBeforeFirstRow_ = 0;
    identityPrefix_ = 0;
    rows_->tracks_.identity_ = 0;
    rows_->pairs_ = 0;
    rows_->firstPair_ = PlaylistRows::kNoPair;
    rows_->pairIndex_.clear();
    holdsLastRow_ = false;
    lengths_.clear();
    caption_.reset();
    visibleRow_ = -1;
}

void PlaylistLoader::start(TextEncoding encoding, std::int64_t) {
    whole_.emplace(encoding);
}

std::unique_ptr<LinePart> PlaylistLoader::newPart() {
    return std::make_unique<PlaylistBuilder>(whole_->encoding(), PlaylistBuilder::Role::Part);
}

// Parts come from newPart(), so they are builders.
bool PlaylistLoader::hasRoomFor(const LinePart& part) const {
    return whole_->hasRoomFor(static_cast<const PlaylistBuilder&>(part));
}

void PlaylistLoader::makeRoomFor(const LinePart& part, double factor) {
    whole_->makeRoomFor(static_cast<const PlaylistBuilder&>(part), factor);
}

std::function<void()> PlaylistLoader::place(LinePart& part) {
    const auto& builder = static_cast<const PlaylistBuilder&>(part);
    return [&builder, at = whole_->place(builder)] { PlaylistBuilder::fill(builder, at); };
}

}  // namespace korvelin::playlist
