/*
 * Decides whether bytes are valid UTF-8, with AVX2 where the processor has it and with Qt's check
 * elsewhere. The vector path gathers error bits over blocks of 32 bytes and carries two things
 * forward: the previous block, against which the next one's first bytes are checked, and a mark
 * for a sequence still open at the block's end. A separate function measures the single multi-byte
 * character at the start of some bytes.
 */
#include "utf8_check.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(KORVELIN_NO_SIMD)
#define KORVELIN_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace korvelin::playlist {

#ifdef KORVELIN_UTF8_AVX2
namespace {

// The table-lookup check of Keiser and Lemire ("Validating UTF-8 in less than
// one instruction per byte", 2021): every error of a two-byte window shows as a
// bit common to three nibble lookups, and the third and fourth bytes of longer
// sequences are checked against the lead two and three bytes back.
#define KORVELIN_AVX2 __attribute__((target("avx2")))

constexpr char kTooShort = 1 << 0;   // 11______ 0_______ or 11______ 11______
constexpr char kTooLong = 1 << 1;    // 0_______ 10______
constexpr char kOverlong3 = 1 << 2;  // 11100000 100_____
constexpr char kTooLarge = 1 << 3;   // 11110100 1001____ and up
constexpr char kSurrogate = 1 << 4;  // 11101101 101_____
constexpr char kOverlong2 = 1 << 5;  // 1100000_ 10______
// Shares its bit with kOverlong4: both concern a second byte 1000____ and either is an error, so
// they need not be told apart.
constexpr char kTooLarge1000 = 1 << 6;
constexpr char kOverlong4 = 1 << 6;                    // 11110000 1000____
constexpr char kTwoConts = static_cast<char>(1 << 7);  // 10______ 10______
// The errors that do not depend on the first byte's low nibble; that table sets them in every
// entry so that the AND keeps them.
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

// The shuffle looks up within each 128-bit half, which is why every table is written out twice.
KORVELIN_AVX2 inline __m256i lookup16(__m256i table, __m256i nibbles) {
    return _mm256_shuffle_epi8(table, nibbles);
}

// There is no shift of single bytes, so 16-bit units are shifted and the mask drops the bits that
// came from the neighbouring byte.
KORVELIN_AVX2 inline __m256i high4(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The bytes of input moved n places later, the gap filled from the end of prev.
template <int N>
KORVELIN_AVX2 inline __m256i previous(__m256i input, __m256i prev) {
    // alignr also works by halves; the permute puts the end of prev before the start of input, so
    // that each half sees the 16 bytes before it.
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

// A bit survives only if all three lookups set it. C0 80 keeps kOverlong2, while E2 82 keeps
// nothing. Two continuations in a row keep kTwoConts, which blockErrors then weighs.
KORVELIN_AVX2 inline __m256i specialCases(__m256i input, __m256i prev1) {
    const __m256i byte1High = lookup16(
        _mm256_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                         kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts,
                         kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4, kTooLong, kTooLong,
                         kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                         kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                         kTooShort | kOverlong3 | kSurrogate,
                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        high4(prev1));
    // F4 80 is still in range and F4 90 is not; from F5 on even 80 is too large, hence the second
    // bit.
    constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m256i byte1Low = lookup16(
        _mm256_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                         kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                         kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge,
                         kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                         kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                         kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge),
        _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    // Second bytes are split at 90 and A0 because the limits fall there: F0 8F is overlong and F0
    // 90 is not, ED 9F is allowed and ED A0 is a surrogate.
    constexpr char kCont1000 =
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
    constexpr char kCont1001 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
    constexpr char kCont101 = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
    const __m256i byte2High = lookup16(
        _mm256_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                         kTooShort, kTooShort, kCont1000, kCont1001, kCont101, kCont101, kTooShort,
                         kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                         kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kCont1000,
                         kCont1001, kCont101, kCont101, kTooShort, kTooShort, kTooShort, kTooShort),
        high4(input));
    return _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
}

KORVELIN_AVX2 inline __m256i blockErrors(__m256i input, __m256i prev) {
    const __m256i special = specialCases(input, previous<1>(input, prev));
    // Third and fourth bytes must be continuations, and only they may follow one.
    const __m256i third = _mm256_subs_epu8(previous<2>(input, prev), _mm256_set1_epi8(0x60));
    // The saturating subtraction leaves the top bit only for long enough leads: F0 - 70 is 80, EF
    // gives 7F; likewise E0 against 60 above.
    const __m256i fourth = _mm256_subs_epu8(previous<3>(input, prev), _mm256_set1_epi8(0x70));
    const __m256i must23 =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(kTwoConts));
    // The XOR cancels an expected continuation and keeps a missing or surplus one. At AC in E2 82
    // AC both sides hold 80, giving 0; in E2 82 41 only must23 does.
    return _mm256_xor_si256(must23, special);
}

// Nonzero where the block's last bytes start a sequence that the block cuts off.
KORVELIN_AVX2 inline __m256i incompleteAtEnd(__m256i input) {
    // Only the last three bytes can exceed their limit: a lead from F0 third from the end, from E0
    // second from the end, or from C0 at the end.
    const __m256i max =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return _mm256_subs_epu8(input, max);
}

KORVELIN_AVX2 bool isValidUtf8Avx2(const char* p, const char* e) {
    __m256i error = _mm256_setzero_si256();
    __m256i prev = _mm256_setzero_si256();
    __m256i incomplete = _mm256_setzero_si256();
    auto check = [&](__m256i input) KORVELIN_AVX2 {
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: fine unless the block before left a sequence open.
            error = _mm256_or_si256(error, incomplete);
            incomplete = _mm256_setzero_si256();
        } else {
            error = _mm256_or_si256(error, blockErrors(input, prev));
            // Not an error yet: the next block may complete the sequence, and blockErrors sees
            // that through prev.
            incomplete = incompleteAtEnd(input);
        }
        prev = input;
    };
    for (; e - p >= 64; p += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            error = _mm256_or_si256(error, incomplete);
            incomplete = _mm256_setzero_si256();
            // Skipping a loses nothing, as no check looks back more than three bytes.
            prev = b;
            continue;
        }
        check(a);
        check(b);
        if (!_mm256_testz_si256(error, error))
            return false;
    }
    // At most 63 bytes remain, so this runs twice at most: 40 bytes go as 32 and 8.
    for (; p != e;) {
        // The tail, padded with NULs, which are ASCII.
        alignas(32) char tail[32] = {};
        const auto n = static_cast<int>(e - p < 32 ? e - p : 32);
        __builtin_memcpy(tail, p, static_cast<unsigned>(n));
        check(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
        p += n;
    }
    // Catches a sequence cut off by the end of a full last block, where no padding follows to
    // expose it.
    error = _mm256_or_si256(error, incomplete);
    return _mm256_testz_si256(error, error);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace
#endif

bool isValidUtf8(QByteArrayView bytes) {
#ifdef KORVELIN_UTF8_AVX2
    if (hasAvx2())
        return isValidUtf8Avx2(bytes.data(), bytes.data() + bytes.size());
#endif
    return bytes.isValidUtf8();
}

// Gives 2 to 4 for a complete valid character, and 0 for empty input, ASCII, a stray continuation
// or a cut sequence: E2 82 AC gives 3, E2 82 gives 0.
int multiByteSequenceLength(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || bytes.size() < length)
        return 0;
    // The lead alone does not settle it: C0 80 has length 2 here but is overlong, so it gives 0.
    return bytes.first(length).isValidUtf8() ? length : 0;
}

}  // namespace korvelin::playlist
