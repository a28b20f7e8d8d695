#include "windows1251.h"

#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
#define KORVELIN_WINDOWS1251_SSE2 1
#include <emmintrin.h>
#endif

namespace korvelin {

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

std::size_t windows1251Utf8Size(const char* p, const char* e) {
    std::size_t size = 0;
    for (; p != e; ++p)
        size +=
            static_cast<std::size_t>(kWindows1251Utf8.forms[static_cast<unsigned char>(*p)].size);
    return size;
}

char* writeWindows1251AsUtf8(const char* p, const char* e, char* o) {
#ifdef KORVELIN_WINDOWS1251_SSE2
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
    return o;
}

void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in) {
    const qsizetype start = out.size();
    // Three bytes of room for each byte in, as each one may write three.
    out.resize(start + in.size() * 3);
    char* o = writeWindows1251AsUtf8(in.data(), in.data() + in.size(), out.data() + start);
    out.resize(o - out.data());
}

}  // namespace korvelin
