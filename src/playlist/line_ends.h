#pragma once

// Finding the ends of lines: a CR and an LF each end one, so CR LF ends a line
// and leaves an empty one, which carries nothing.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
#define KORVELIN_LINE_ENDS_SSE2 1
#include <emmintrin.h>
#endif

namespace korvelin {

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

// Calls addLine(begin, end) for each non-empty line of [p, e), a line ending at
// each CR and at each LF; empty lines carry nothing and are passed over.
template <typename AddLine>
void forEachLine(const char* p, const char* e, AddLine&& addLine) {
    const char* lineStart = p;
#ifdef KORVELIN_LINE_ENDS_SSE2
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

}  // namespace korvelin
