#include "windows1251.h"

#include <cstring>

#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
#define KORVELIN_WINDOWS1251_SSE2 1
#include <emmintrin.h>
#endif
// Letters go across eight at a time with a byte shuffle, where the processor
// has one (checked when first used).
#if defined(KORVELIN_WINDOWS1251_SSE2) && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define KORVELIN_WINDOWS1251_SSSE3 1
#define KORVELIN_SSSE3 __attribute__((target("ssse3")))
#include <tmmintrin.h>
#endif

namespace korvelin::playlist {

namespace {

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

// The UTF-8 form of each Windows-1251 byte: its bytes, then its length, so
// that one 4-byte store writes a whole form.
struct Utf8Form {
    char bytes[3];
    char size;
};
static_assert(sizeof(Utf8Form) == 4);

constexpr Utf8Form utf8Form(char16_t u) {
    if (u < 0x80)
        return {{static_cast<char>(u), 0, 0}, 1};
    if (u < 0x800)
        return {{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
             static_cast<char>(0x80 | (u & 0x3F))},
            3};
}

struct Windows1251Table {
    Utf8Form forms[256];
    constexpr Windows1251Table() : forms() {
        for (int i = 0; i < 256; ++i)
            forms[i] = utf8Form(i < 0x80 ? static_cast<char16_t>(i) : kWindows1251High[i - 0x80]);
    }
};

constexpr Windows1251Table kWindows1251Utf8;

// Writes one byte's UTF-8 form at o, four bytes whatever its length, and
// returns the end of the form: no branch on the mix of alphabets.
inline char* putWindows1251(char* o, char byte) {
    const Utf8Form& form = kWindows1251Utf8.forms[static_cast<unsigned char>(byte)];
    std::memcpy(o, &form, sizeof form);
    return o + form.size;
}

char* writeScalar(const char* p, const char* e, char* o) {
    for (; p != e; ++p)
        o = putWindows1251(o, *p);
    return o;
}

#ifdef KORVELIN_WINDOWS1251_SSSE3
// For eight bytes of ASCII and Cyrillic letters (0xC0-0xFF, two bytes each in
// UTF-8), the shuffle that keeps, of each byte's lead and trail interleaved,
// the lead of every byte and the trail of the letters; bit i of the index
// marks byte i a letter.
struct LetterShuffles {
    alignas(16) unsigned char order[256][16]{};
    unsigned char size[256]{};  // of the eight bytes' forms
    constexpr LetterShuffles() {
        for (int mask = 0; mask < 256; ++mask) {
            int n = 0;
            for (int i = 0; i < 8; ++i) {
                order[mask][n++] = static_cast<unsigned char>(2 * i);
                if ((mask >> i & 1) != 0)
                    order[mask][n++] = static_cast<unsigned char>(2 * i + 1);
            }
            size[mask] = static_cast<unsigned char>(n);
            for (; n < 16; ++n)
                order[mask][n] = 0x80;  // zero
        }
    }
};

constexpr LetterShuffles kLetterShuffles;

KORVELIN_SSSE3 char* writeSsse3(const char* p, const char* e, char* o) {
    const __m128i below0xC0 = _mm_set1_epi8(-65);  // 0xBF
    const __m128i below0xF0 = _mm_set1_epi8(-17);  // 0xEF
    // Each step stores sixteen bytes, so sixteen more of input must follow:
    // their forms take at least the bytes stored past this step's forms.
    while (e - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(block) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
            o += 16;
            p += 16;
            continue;
        }
        const int letters = _mm_movemask_epi8(block) & 0xFF;
        // Of the first eight, each is ASCII or a letter (signed, above 0xBF).
        if ((_mm_movemask_epi8(_mm_cmpgt_epi8(block, below0xC0)) & 0xFF) != 0xFF) {
            o = writeScalar(p, p + 8, o);
            p += 8;
            continue;
        }
        const __m128i letter = _mm_cmplt_epi8(block, _mm_setzero_si128());
        const __m128i upper = _mm_and_si128(letter, _mm_cmpgt_epi8(block, below0xF0));
        // 0xC0-0xEF: D0 90-BF; 0xF0-0xFF: D1 80-8F.
        const __m128i lead = _mm_or_si128(
            _mm_andnot_si128(letter, block),
            _mm_and_si128(letter, _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0xD0)), upper)));
        const __m128i trail = _mm_sub_epi8(_mm_sub_epi8(block, _mm_set1_epi8(0x30)),
                                           _mm_and_si128(upper, _mm_set1_epi8(0x40)));
        const __m128i both = _mm_unpacklo_epi8(lead, trail);
        const __m128i order =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kLetterShuffles.order[letters]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(both, order));
        o += kLetterShuffles.size[letters];
        p += 8;
    }
    return writeScalar(p, e, o);
}
#endif

}  // namespace

std::size_t windows1251Utf8Size(const char* p, const char* e) {
    std::size_t size = 0;
    for (; p != e; ++p)
        size +=
            static_cast<std::size_t>(kWindows1251Utf8.forms[static_cast<unsigned char>(*p)].size);
    return size;
}

char* writeWindows1251AsUtf8(const char* p, const char* e, char* o) {
#ifdef KORVELIN_WINDOWS1251_SSSE3
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3)
        return writeSsse3(p, e, o);
#endif
#ifdef KORVELIN_WINDOWS1251_SSE2
    // Plain ASCII, the most of a playlist, goes across sixteen bytes at a time.
    for (; e - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(chunk) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), chunk);
            o += 16;
            continue;
        }
        o = writeScalar(p, p + 16, o);
    }
#endif
    return writeScalar(p, e, o);
}

void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in) {
    const qsizetype start = out.size();
    // Three bytes of room for each byte in and three past them, the most the
    // writer touches.
    out.resize(start + in.size() * 3 + 3);
    char* o = writeWindows1251AsUtf8(in.data(), in.data() + in.size(), out.data() + start);
    out.resize(o - out.data());
}

}  // namespace korvelin::playlist
