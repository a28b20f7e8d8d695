#include "loaded_playlist.h"

#include "bulk_memory.h"
#include "pls_line_rules.h"
#include "utf8_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvelin {

namespace {

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

#ifdef __SSE2__
// One bit for each CR or LF among the 64 bytes at p, bit i for byte i.
inline std::uint64_t lineEndMask64(const char* p) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::ptrdiff_t i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
        mask |= std::uint64_t{bits} << (16 * i);
    }
    return mask;
}
#endif

// The first CR or LF in [p, e), or e.
const char* findLineEnd(const char* p, const char* e) {
#ifdef __SSE2__
    for (; e - p >= 64; p += 64) {
        if (const std::uint64_t mask = lineEndMask64(p))
            return p + __builtin_ctzll(mask);
    }
#endif
    while (p != e && !isLineEnd(*p))
        ++p;
    return p;
}

// Calls addLine(begin, end) for each non-empty line of [p, e), a line ending at
// each CR and at each LF; empty lines carry nothing and are passed over.
template <typename AddLine>
void forEachLine(const char* p, const char* e, AddLine&& addLine) {
    const char* lineStart = p;
#ifdef __SSE2__
    // Lines are short, so the line ends of a whole block are found at once.
    for (; e - p >= 64; p += 64) {
        std::uint64_t mask = lineEndMask64(p);
        while (mask != 0) {
            const char* lineEnd = p + __builtin_ctzll(mask);
            if (lineEnd != lineStart)
                addLine(lineStart, lineEnd);
            lineStart = lineEnd + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; p != e; ++p) {
        if (isLineEnd(*p)) {
            if (p != lineStart)
                addLine(lineStart, p);
            lineStart = p + 1;
        }
    }
    if (lineStart != e)
        addLine(lineStart, e);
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

// std::nearbyint without the call into the maths library that it is on plain
// x86-64: halves to even, as the default rounding mode rounds the sum. The
// sign of a zero result may differ, which no caller can tell.
static_assert(FLT_EVAL_METHOD == 0, "roundHalfEven needs sums rounded to double");
inline double roundHalfEven(double x) {
    constexpr double kNoFraction = 4503599627370496.0;  // 2^52: no fraction bits left
    if (!(std::fabs(x) < kNoFraction))
        return x;  // already whole, or not a number
    const double shift = std::copysign(kNoFraction, x);
    return (x + shift) - shift;
}

// The UTF-8 form of each Windows-1251 byte: its length, then its bytes.
struct Utf8Form {
    char size;
    char bytes[3];
};

constexpr Utf8Form utf8Form(char16_t u) {
    if (u < 0x80)
        return {1, {static_cast<char>(u), 0, 0}};
    if (u < 0x800)
        return {2, {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}};
    return {3,
            {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
             static_cast<char>(0x80 | (u & 0x3F))}};
}

struct Windows1251Table {
    Utf8Form forms[256];
    constexpr Windows1251Table() : forms() {
        for (int i = 0; i < 256; ++i)
            forms[i] = utf8Form(i < 0x80 ? static_cast<char16_t>(i) : kWindows1251High[i - 0x80]);
    }
};

constexpr Windows1251Table kWindows1251Utf8;

// Writes one byte's UTF-8 form at o, three bytes whatever its length, and
// returns the end of the form: no branch on the mix of alphabets.
inline char* putWindows1251(char* o, char byte) {
    const Utf8Form& form = kWindows1251Utf8.forms[static_cast<unsigned char>(byte)];
    o[0] = form.bytes[0];
    o[1] = form.bytes[1];
    o[2] = form.bytes[2];
    return o + form.size;
}

}  // namespace

void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in) {
    const qsizetype start = out.size();
    // Three bytes of room for each byte in, as each one may write three.
    out.resize(start + in.size() * 3);
    char* o = out.data() + start;
    const char* p = in.data();
    const char* const e = p + in.size();
#ifdef __SSE2__
    // Plain ASCII, the most of a playlist, goes across sixteen bytes at a time.
    for (; e - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(chunk) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), chunk);
            o += 16;
            continue;
        }
        for (int i = 0; i < 16; ++i)
            o = putWindows1251(o, p[i]);
    }
#endif
    for (; p != e; ++p)
        o = putWindows1251(o, *p);
    out.resize(o - out.data());
}

PlaylistBuilder::PlaylistBuilder() : rows_(std::make_shared<PlaylistRows>()) {}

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
    ref.size = static_cast<std::uint32_t>(end - begin);
    text.insert(text.end(), begin, end);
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

void PlaylistBuilder::countLength(double seconds) {
    // Unknown lengths (-1 for streams) and values beyond any real duration stay
    // out of the statistics.
    if (!(seconds >= 0))
        return;
    const double rounded = roundHalfEven(seconds);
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
        static_cast<std::int64_t>(roundHalfEven(static_cast<double>(stats_.totalLen) + seconds));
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
            // Track numbers and the position after the last one fit 32 bits.
            if (tracks.count() == std::numeric_limits<std::int32_t>::max() - 1)
                return;
            tracks.rows_.push_back(static_cast<std::uint32_t>(rows_->rows_.size()));
            tracks.pool_.insert(tracks.pool_.end(), vb, ve);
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
    prefault_.wait();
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
    return encoding_ != TextEncoding::Utf8 || isValidUtf8(QByteArrayView(begin, end - begin));
}

bool PlaylistReader::processLines(const char* p, const char* end) {
    if (!acceptText(p, end))
        return false;
    forEachLine(p, end, [this](const char* b, const char* e) { builder_.addLine(b, e); });
    return true;
}

namespace {
// The bytes whose rows and texts tell how much storage the whole file needs.
constexpr std::int64_t kSizingSample = 256 << 10;
}  // namespace

bool PlaylistReader::feed(QByteArrayView bytes) {
    // A large first piece is taken in two, so that the storage is sized early.
    const std::int64_t toSample = kSizingSample - fedSize_;
    if (!reserved_ && expectedSize_ > kSizingSample && toSample > 0 && bytes.size() > toSample)
        return feedPiece(bytes.first(toSample)) && feedPiece(bytes.sliced(toSample));
    return feedPiece(bytes);
}

bool PlaylistReader::feedPiece(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* e = p + bytes.size();
    if (encoding_ == TextEncoding::Windows1251) {
        converted_.resize(0);  // keeps its room for the next piece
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

    fedSize_ += bytes.size();
    if (!reserved_ && fedSize_ >= kSizingSample && expectedSize_ > fedSize_) {
        reserved_ = true;
        builder_.reserveScaled(static_cast<double>(expectedSize_) / static_cast<double>(fedSize_) *
                               1.02);
    }
    return true;
}

bool PlaylistReader::finish() {
    const bool ok = processLines(carry_.constData(), carry_.constData() + carry_.size());
    carry_.clear();
    return ok;
}

LoadedPlaylist parsePlaylist(QByteArrayView bytes) {
    // Fed in pieces as a file is, so that the storage is sized from the first.
    static constexpr qsizetype kPiece = 4 << 20;
    auto read = [bytes](PlaylistReader& reader) {
        reader.setExpectedSize(bytes.size());
        for (qsizetype i = 0; i < bytes.size(); i += kPiece) {
            if (!reader.feed(bytes.sliced(i, std::min(kPiece, bytes.size() - i))))
                return false;
        }
        return reader.finish();
    };
    PlaylistReader utf8(TextEncoding::Utf8);
    if (read(utf8))
        return utf8.take();
    PlaylistReader cp1251(TextEncoding::Windows1251);
    read(cp1251);
    return cp1251.take();
}

}  // namespace korvelin
