#include "playlist_builder.h"

#include "pls_line_rules.h"
#include "windows1251.h"

#include <limits>

namespace korvelin {

PlaylistBuilder::PlaylistBuilder(TextEncoding encoding)
    : encoding_(encoding), rows_(std::make_shared<PlaylistRows>()) {}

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
                caption_ = QString::fromUtf8(vb, ve - vb);
            } else {
                std::vector<char> utf8;
                storeText(utf8, vb, ve);
                caption_ = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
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
            if (!rows_->rows_.empty())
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
