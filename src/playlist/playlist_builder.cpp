#include "playlist_builder.h"

#include "pls_line_rules.h"
#include "windows1251.h"

#include <limits>

namespace korvelin {

PlaylistBuilder::PlaylistBuilder(TextEncoding encoding, Role role)
    : encoding_(encoding),
      part_(role == Role::Part),
      rows_(std::make_shared<PlaylistRows>()),
      lengths_(part_) {}

inline void PlaylistBuilder::storeText(std::vector<char>& pool, const char* begin,
                                       const char* end) {
    if (encoding_ == TextEncoding::Utf8) {
        pool.insert(pool.end(), begin, end);
        return;
    }
    const std::size_t start = pool.size();
    const std::size_t size = windows1251Utf8Size(begin, end);
    pool.resize(start + size + 2);  // the room the writer needs past the end
    writeWindows1251AsUtf8(begin, end, pool.data() + start);
    pool.resize(start + size);
}

inline void PlaylistBuilder::addRow(RowKind kind, std::int32_t number) {
    Row row;
    row.kind = kind;
    row.number = number;
    row.firstCell = static_cast<std::uint32_t>(rows_->cells_.size());
    rows_->rows_.push_back(row);
}

inline void PlaylistBuilder::addCell(const char* begin, const char* end) {
    // Cells always belong to the row added last, so a row's cells stay adjacent.
    std::vector<char>& text = rows_->cellText_;
    TextRef ref;
    ref.offset = static_cast<std::uint32_t>(text.size());
    storeText(text, begin, end);
    ref.size = static_cast<std::uint32_t>(text.size() - ref.offset);
    rows_->cells_.push_back(ref);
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

void PlaylistBuilder::append(const PlaylistBuilder& part) {
    PlaylistRows& r = *rows_;
    const PlaylistRows& p = *part.rows_;
    // The part's first cells go to this builder's last row, or nowhere.
    std::size_t skippedCells = 0;
    if (r.rows_.empty())
        skippedCells = part.cellsBeforeFirstRow_;
    else
        r.rows_.back().cellCount += part.cellsBeforeFirstRow_;
    const std::uint32_t skippedText = skippedCells == 0 ? 0
                                      : skippedCells < p.cells_.size()
                                          ? p.cells_[skippedCells].offset
                                          : static_cast<std::uint32_t>(p.cellText_.size());

    const auto cellShift = static_cast<std::uint32_t>(r.cells_.size() - skippedCells);
    const auto textShift = static_cast<std::uint32_t>(r.cellText_.size() - skippedText);
    r.cells_.reserve(r.cells_.size() + p.cells_.size() - skippedCells);
    for (std::size_t i = skippedCells; i < p.cells_.size(); ++i)
        r.cells_.push_back({p.cells_[i].offset + textShift, p.cells_[i].size});
    r.cellText_.insert(r.cellText_.end(), p.cellText_.begin() + skippedText, p.cellText_.end());

    // Tracks in the part count on from this builder's tracks; the cap on their
    // number is the caller's: it appends parts only below 2 GiB of text.
    TrackNames& t = r.tracks_;
    const TrackNames& pt = p.tracks_;
    const auto rowShift = static_cast<std::uint32_t>(r.rows_.size());
    const std::int32_t trackShift = t.count();
    const auto poolShift = static_cast<std::uint32_t>(t.pool_.size());
    r.rows_.reserve(r.rows_.size() + p.rows_.size());
    for (Row row : p.rows_) {
        row.firstCell += cellShift;
        if (row.kind == RowKind::Track)
            row.number += trackShift;
        r.rows_.push_back(row);
    }
    t.rows_.reserve(t.rows_.size() + pt.rows_.size());
    for (const std::uint32_t row : pt.rows_)
        t.rows_.push_back(row + rowShift);
    t.starts_.reserve(t.starts_.size() + pt.starts_.size() - 1);
    for (std::size_t i = 1; i < pt.starts_.size(); ++i)
        t.starts_.push_back(pt.starts_[i] + poolShift);
    t.pool_.insert(t.pool_.end(), pt.pool_.begin(), pt.pool_.end());

    if (part.visibleRow_ >= 0)
        visibleRow_ = rowShift + part.visibleRow_;
    if (part.caption_)
        caption_ = part.caption_;
    lengths_.append(part.lengths_);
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
    lengths_.clear();
    caption_.reset();
    visibleRow_ = -1;
}

}  // namespace korvelin
