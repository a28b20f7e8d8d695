#pragma once

// Finding the ends of lines: an LF, a CR LF and a CR alone each end one.

#include "line_reading.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
#define KORVELIN_LINE_ENDS_SSE2 1
#include <emmintrin.h>
#endif

namespace korvelin::playlist {

inline bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

#ifdef KORVELIN_LINE_ENDS_SSE2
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
inline const char* findLineEnd(const char* p, const char* e) {
#ifdef KORVELIN_LINE_ENDS_SSE2
    for (; e - p >= 64; p += 64) {
        if (const std::uint64_t mask = lineEndMask64(p))
            return p + __builtin_ctzll(mask);
    }
#endif
    while (p != e && !isLineEnd(*p))
        ++p;
    return p;
}

// Just after the last CR or LF in [p, e), or p when there is none.
inline const char* afterLastLineEnd(const char* p, const char* e) {
    while (e != p && !isLineEnd(e[-1]))
        --e;
    return e;
}

// The line end that the CR or LF at at begins, the bytes being known up to
// known: an LF, a CR LF or a CR alone; None for a CR at known - 1, which an LF
// may still follow.
inline LineEnd lineEndAt(const char* at, const char* known) {
    if (*at == '\n')
        return LineEnd::Lf;
    if (at + 1 == known)
        return LineEnd::None;
    return at[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

inline int lineEndBytes(LineEnd end) {
    return end == LineEnd::CrLf ? 2 : 1;
}

// Calls addLine(begin, end, lineEnd) for each line of [p, e) whose end is
// known, empty lines included (lineEndAt). Returns where the rest starts: just
// after the last line end, or at the start of a line ending in a CR at e - 1.
template <typename AddLine>
const char* forEachLine(const char* p, const char* e, AddLine&& addLine) {
    const char* lineStart = p;
    auto end = [&](const char* at) {
        // The LF of a CR LF just taken is no line end of its own.
        if (at < lineStart)
            return true;
        const LineEnd kind = lineEndAt(at, e);
        if (kind == LineEnd::None)
            return false;
        addLine(lineStart, at, kind);
        lineStart = at + lineEndBytes(kind);
        return true;
    };
#ifdef KORVELIN_LINE_ENDS_SSE2
    // Lines are short, so the line ends of a whole block are found at once.
    for (; e - p >= 64; p += 64) {
        for (std::uint64_t mask = lineEndMask64(p); mask != 0; mask &= mask - 1) {
            if (!end(p + __builtin_ctzll(mask)))
                return lineStart;
        }
    }
#endif
    for (; p != e; ++p) {
        if (isLineEnd(*p) && !end(p))
            return lineStart;
    }
    return lineStart;
}

// forEachLine where nothing follows e, or a CR at e - 1 is known to stand
// alone: that CR ends its line, and an open last line ends with None.
template <typename AddLine>
void forEachLineToEnd(const char* p, const char* e, AddLine&& addLine) {
    const char* rest = forEachLine(p, e, addLine);
    if (rest == e)
        return;
    if (e[-1] == '\r')
        addLine(rest, e - 1, LineEnd::Cr);
    else
        addLine(rest, e, LineEnd::None);
}

}  // namespace korvelin::playlist
