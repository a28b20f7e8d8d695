#include "loaded_playlist.h"

#include "pls_line_rules.h"

#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvelin {

namespace {

// The first CR or LF in [p, e), or e.
const char* findLineEnd(const char* p, const char* e) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (e - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != e && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Windows-1251 from 0x80 up; 0x98 has no character and maps to the C1 control
// of the same number, so that every byte still gives one character.
constexpr char16_t kWindows1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

}  // namespace

void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in) {
    const qsizetype start = out.size();
    out.resize(start + in.size() * 3);
    char* o = out.data() + start;
    for (const char ch : in) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            *o++ = ch;
            continue;
        }
        const char16_t u = kWindows1251High[b - 0x80];
        if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *o++ = static_cast<char>(0xE0 | (u >> 12));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    out.resize(o - out.data());
}

PlaylistBuilder::PlaylistBuilder() : rows_(std::make_shared<PlaylistRows>()) {}

void PlaylistBuilder::addRow(RowKind kind, std::int32_t number) {
    Row row;
    row.kind = kind;
    row.number = number;
    row.firstCell = static_cast<std::uint32_t>(rows_->cells_.size());
    rows_->rows_.push_back(row);
}

void PlaylistBuilder::addCell(const char* begin, const char* end) {
    // Cells always belong to the row added last, so a row's cells stay adjacent.
    TextRef ref;
    ref.offset = static_cast<std::uint32_t>(rows_->cellText_.size());
    ref.size = static_cast<std::uint32_t>(end - begin);
    rows_->cellText_.append(begin, end - begin);
    rows_->cells_.push_back(ref);
    ++rows_->rows_.back().cellCount;
}

void PlaylistBuilder::countLength(double seconds) {
    // Unknown lengths (-1 for streams) and values beyond any real duration stay
    // out of the statistics.
    if (!(seconds >= 0))
        return;
    const double rounded = std::nearbyint(seconds);
    if (rounded > std::numeric_limits<std::int32_t>::max())
        return;
    const auto whole = static_cast<std::int32_t>(rounded);
    if (!anyLengthCounted_) {
        anyLengthCounted_ = true;
        stats_.minLen = whole;
        stats_.maxLen = whole;
    } else {
        if (seconds > stats_.maxLen)
            stats_.maxLen = whole;
        if (seconds < stats_.minLen)
            stats_.minLen = whole;
    }
    stats_.totalLen =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(stats_.totalLen) + seconds));
}

void PlaylistBuilder::addLine(const char* begin, const char* end) {
    const auto line = rules::classify(begin, end);
    const char* vb = line.valueBegin;
    const char* ve = line.valueEnd;
    switch (line.kind) {
        case LineKind::None:
            return;
        case LineKind::PlaylistName:
            caption_ = QString::fromUtf8(vb, ve - vb);
            return;
        case LineKind::Title: {
            TrackNames& tracks = rows_->tracks_;
            if (tracks.count() == std::numeric_limits<std::int32_t>::max())
                return;
            tracks.rows_.push_back(static_cast<std::uint32_t>(rows_->rows_.size()));
            tracks.pool_.append(vb, ve - vb);
            tracks.starts_.push_back(static_cast<std::uint32_t>(tracks.pool_.size()));
            addRow(RowKind::Track, tracks.count());
            return;
        }
        case LineKind::Length:
            countLength(rules::leadingNumber(vb, ve));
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

LoadedPlaylist PlaylistBuilder::finish() {
    LoadedPlaylist result;
    stats_.trackCnt = rows_->tracks_.count();
    result.stats = stats_;
    result.caption = caption_;
    result.visibleRow = visibleRow_;
    result.lastRow = static_cast<std::int64_t>(rows_->rows_.size()) - 1;
    result.rows = std::move(rows_);
    rows_ = std::make_shared<PlaylistRows>();
    return result;
}

PlaylistReader::PlaylistReader(TextEncoding encoding) : encoding_(encoding) {}

bool PlaylistReader::acceptText(const char* begin, const char* end) {
    return encoding_ != TextEncoding::Utf8 || QByteArrayView(begin, end - begin).isValidUtf8();
}

bool PlaylistReader::processLines(const char* p, const char* end) {
    if (!acceptText(p, end))
        return false;
    while (p != end) {
        const char* lineEnd = findLineEnd(p, end);
        builder_.addLine(p, lineEnd);
        p = lineEnd == end ? end : lineEnd + 1;
    }
    return true;
}

bool PlaylistReader::feed(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* e = p + bytes.size();
    if (encoding_ == TextEncoding::Windows1251) {
        converted_.resize(0);  // keeps its capacity for the next piece
        appendWindows1251AsUtf8(converted_, bytes);
        p = converted_.constData();
        e = p + converted_.size();
    }
    if (!carry_.isEmpty()) {
        const char* lineEnd = findLineEnd(p, e);
        carry_.append(p, lineEnd - p);
        if (lineEnd == e)
            return true;
        if (!processLines(carry_.constData(), carry_.constData() + carry_.size()))
            return false;
        carry_.resize(0);
        p = lineEnd + 1;
    }
    const char* last = e;  // just after the last line end of this piece
    while (last != p && !isLineEnd(last[-1]))
        --last;
    if (!processLines(p, last))
        return false;
    carry_.append(last, e - last);
    return true;
}

bool PlaylistReader::finish() {
    const bool ok = processLines(carry_.constData(), carry_.constData() + carry_.size());
    carry_.clear();
    return ok;
}

LoadedPlaylist parsePlaylist(QByteArrayView bytes) {
    PlaylistReader utf8(TextEncoding::Utf8);
    if (utf8.feed(bytes) && utf8.finish())
        return utf8.take();
    PlaylistReader cp1251(TextEncoding::Windows1251);
    cp1251.feed(bytes);
    cp1251.finish();
    return cp1251.take();
}

}  // namespace korvelin
