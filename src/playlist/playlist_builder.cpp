#include "playlist_builder.h"

#include "pls_line_rules.h"
#include "windows1251.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvelin {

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

inline void PlaylistBuilder::addRow(RowKind kind, std::int32_t number) {
    // Written in place: a row put together on the stack and copied whole
    // stalls on reading back its fields' separate stores.
    const auto firstCell = static_cast<std::uint32_t>(rows_->cells_.size());
    Row& row = rows_->rows_.emplace_back();
    row.number = number;
    row.firstCell = firstCell;
    row.cellCount = 0;
    row.kind = kind;
}

inline void PlaylistBuilder::addCell(const char* begin, const char* end) {
    // Cells always belong to the row added last, so a row's cells stay adjacent.
    auto& text = rows_->cellText_;
    const auto offset = static_cast<std::uint32_t>(text.size());
    storeText(text, begin, end);
    TextRef& ref = rows_->cells_.emplace_back();  // in place, as a row
    ref.offset = offset;
    ref.size = static_cast<std::uint32_t>(text.size() - offset);
    if (rows_->rows_.empty())
        ++cellsBeforeFirstRow_;
    else
        ++rows_->rows_.back().cellCount;
}

void PlaylistBuilder::reserveScaled(double factor) {
    auto reserve = [this, factor](auto& v) {
        v.reserve(static_cast<std::size_t>(static_cast<double>(v.size()) * factor) + 64);
        const std::size_t bytes = v.capacity() * sizeof(v[0]);
        adviseHugePages(v.data(), bytes);
        prefault_.add(v.data(), bytes);
    };
    PlaylistRows& r = *rows_;
    reserve(r.rows_);
    reserve(r.cells_);
    reserve(r.cellText_);
    reserve(r.tracks_.rows_);
    reserve(r.tracks_.starts_);
    reserve(r.tracks_.pool_);
    prefault_.start();
}

template <typename Unit>
void PlaylistBuilder::addLineAs(const char* begin, const char* end) {
    const auto* b = reinterpret_cast<const Unit*>(begin);
    const auto line = rules::classify(b, b + (end - begin));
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
        case LineKind::Title: {
            TrackNames& tracks = rows_->tracks_;
            // Track numbers and the position after the last one fit 32 bits.
            if (tracks.count() == std::numeric_limits<std::int32_t>::max() - 1)
                return;
            tracks.rows_.push_back(static_cast<std::uint32_t>(rows_->rows_.size()));
            storeText(tracks.pool_, vb, ve);
            tracks.starts_.push_back(static_cast<std::uint32_t>(tracks.pool_.size()));
            addRow(RowKind::Track, tracks.count());
            return;
        }
        case LineKind::Length:
            lengths_.count(rules::leadingNumber(reinterpret_cast<const Unit*>(vb),
                                                reinterpret_cast<const Unit*>(ve)));
            // A length before any row has no row to go to; it still counts above.
            // In a part, the row may come before the part.
            if (part_ || !rows_->rows_.empty())
                addCell(vb, ve);
            return;
        case LineKind::EntryCount:
            addRow(RowKind::Separator, 0);
            addRow(RowKind::EntryCount, 0);
            addCell(vb, ve);
            return;
        case LineKind::Version:
            addRow(RowKind::Version, 0);
            addCell(vb, ve);
            visibleRow_ = static_cast<std::int64_t>(rows_->rows_.size()) - 1;
            return;
    }
}

template void PlaylistBuilder::addLineAs<char>(const char*, const char*);
template void PlaylistBuilder::addLineAs<unsigned char>(const char*, const char*);

LoadedPlaylist PlaylistBuilder::finish() {
    flushHeldRow();
    prefault_.wait();
    LoadedPlaylist result;
    lengths_.report(result.stats);
    result.stats.trackCnt = rows_->tracks_.count();
    result.caption = caption_;
    result.visibleRow = visibleRow_;
    result.lastRow = static_cast<std::int64_t>(rows_->rows_.size()) - 1;
    result.rows = std::move(rows_);
    rows_ = std::make_shared<PlaylistRows>();
    return result;
}

}  // namespace korvelin

namespace korvelin {

namespace {

template <typename Vector>
bool roomFor(const Vector& v, std::size_t more) {
    return v.capacity() - v.size() >= more;
}

template <typename Vector>
void makeRoom(Vector& v, std::size_t more, double factor) {
    if (roomFor(v, more))
        return;
    v.reserve(static_cast<std::size_t>(static_cast<double>(v.size() + more) * factor) + 64);
    // The thread that first touches a huge page zeroes all of it: the fillers.
    adviseHugePages(v.data(), v.capacity() * sizeof(v[0]));
}

// Grows v by n elements, left unset, and returns where they start.
template <typename Vector>
auto* grow(Vector& v, std::size_t n) {
    const std::size_t start = v.size();
    v.resize(start + n);
    return v.data() + start;
}

}  // namespace

bool PlaylistBuilder::hasRoomFor(const PlaylistBuilder& part) const {
    const PlaylistRows& r = *rows_;
    const PlaylistRows& p = *part.rows_;
    return roomFor(r.rows_, p.rows_.size()) && roomFor(r.cells_, p.cells_.size()) &&
           roomFor(r.cellText_, p.cellText_.size()) &&
           roomFor(r.tracks_.rows_, p.tracks_.rows_.size()) &&
           roomFor(r.tracks_.starts_, p.tracks_.starts_.size()) &&
           roomFor(r.tracks_.pool_, p.tracks_.pool_.size());
}

void PlaylistBuilder::makeRoomFor(const PlaylistBuilder& part, double factor) {
    flushHeldRow();  // the storage may move, and only what is stored moves with it
    PlaylistRows& r = *rows_;
    const PlaylistRows& p = *part.rows_;
    makeRoom(r.rows_, p.rows_.size(), factor);
    makeRoom(r.cells_, p.cells_.size(), factor);
    makeRoom(r.cellText_, p.cellText_.size(), factor);
    makeRoom(r.tracks_.rows_, p.tracks_.rows_.size(), factor);
    makeRoom(r.tracks_.starts_, p.tracks_.starts_.size(), factor);
    makeRoom(r.tracks_.pool_, p.tracks_.pool_.size(), factor);
}

PlaylistBuilder::Placement PlaylistBuilder::place(const PlaylistBuilder& part) {
    PlaylistRows& r = *rows_;
    const PlaylistRows& p = *part.rows_;
    Placement at;
    // The part's first cells go to this builder's last row, or nowhere.
    if (r.rows_.empty())
        at.firstCell = part.cellsBeforeFirstRow_;
    else if (holdsLastRow_)
        heldRow_.cellCount += part.cellsBeforeFirstRow_;
    else
        r.rows_.back().cellCount += part.cellsBeforeFirstRow_;
    at.firstText = at.firstCell == 0 ? 0
                   : at.firstCell < p.cells_.size()
                       ? p.cells_[at.firstCell].offset
                       : static_cast<std::uint32_t>(p.cellText_.size());

    // Tracks in the part count on from this builder's tracks; the cap on their
    // number is the caller's: it appends parts only below 2 GiB of text.
    TrackNames& t = r.tracks_;
    at.cellShift = static_cast<std::uint32_t>(r.cells_.size() - at.firstCell);
    at.textShift = static_cast<std::uint32_t>(r.cellText_.size() - at.firstText);
    at.rowShift = static_cast<std::uint32_t>(r.rows_.size());
    at.trackShift = t.count();
    at.poolShift = static_cast<std::uint32_t>(t.pool_.size());

    at.cells = grow(r.cells_, p.cells_.size() - at.firstCell);
    at.cellText = grow(r.cellText_, p.cellText_.size() - at.firstText);
    at.trackRows = grow(t.rows_, p.tracks_.rows_.size());
    at.starts = grow(t.starts_, p.tracks_.starts_.size() - 1);
    at.pool = grow(t.pool_, p.tracks_.pool_.size());
    if (!p.rows_.empty()) {
        const std::size_t lastRow = r.rows_.size() - 1;
        at.rowCount = p.rows_.size() - 1;
        at.rows = grow(r.rows_, p.rows_.size());
        if (holdsLastRow_) {
            at.heldRow = r.rows_.data() + lastRow;
            at.heldValue = heldRow_;
        }
        heldRow_ = p.rows_.back();
        heldRow_.firstCell += at.cellShift;
        if (heldRow_.kind == RowKind::Track)
            heldRow_.number += at.trackShift;
        holdsLastRow_ = true;
    }

    if (part.visibleRow_ >= 0)
        visibleRow_ = at.rowShift + part.visibleRow_;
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
    const PlaylistRows& p = *part.rows_;
    if (at.heldRow)
        *at.heldRow = at.heldValue;
    for (std::size_t i = 0; i < at.rowCount; ++i) {
        Row row = p.rows_[i];
        row.firstCell += at.cellShift;
        if (row.kind == RowKind::Track)
            row.number += at.trackShift;
        at.rows[i] = row;
    }
    for (std::size_t i = at.firstCell; i < p.cells_.size(); ++i)
        at.cells[i - at.firstCell] = {p.cells_[i].offset + at.textShift, p.cells_[i].size};
    if (p.cellText_.size() > at.firstText)
        std::memcpy(at.cellText, p.cellText_.data() + at.firstText,
                    p.cellText_.size() - at.firstText);
    const TrackNames& pt = p.tracks_;
    for (std::size_t i = 0; i < pt.rows_.size(); ++i)
        at.trackRows[i] = pt.rows_[i] + at.rowShift;
    for (std::size_t i = 1; i < pt.starts_.size(); ++i)
        at.starts[i - 1] = pt.starts_[i] + at.poolShift;
    if (!pt.pool_.empty())
        std::memcpy(at.pool, pt.pool_.data(), pt.pool_.size());
}

void PlaylistBuilder::clearPart() {
    PlaylistRows& r = *rows_;
    r.rows_.clear();
    r.cells_.clear();
    r.cellText_.clear();
    r.tracks_.rows_.clear();
    r.tracks_.starts_.resize(1);
    r.tracks_.pool_.clear();
    cellsBeforeFirstRow_ = 0;
    holdsLastRow_ = false;
    lengths_.clear();
    caption_.reset();
    visibleRow_ = -1;
}

}  // namespace korvelin
