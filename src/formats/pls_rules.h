#pragma once

// The two sets of rules PLS is read by, side by side. Both read the same
// bytes in one load (the list's builder and the entry reading are two
// consumers of the reader's seam), and they differ on purpose:
// - the list keeps the designed reading: a line is a title or a length by
//   its case-sensitive prefix ("Title", "Length") whatever its number, and the
//   playlist's name, count and version are cut at fixed character positions;
// - the entries read the format as players do: FileN, TitleN and LengthN
//   grouped by N, keys in any letter case, a key line only with its '='.
// The list must show what the designed program shows; the check, the export
// and the repair must see what a player will play. TrackEntryJoin joins them.

#include "playlist/pls_line.h"
#include "playlist/pls_line_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvelin::formats::pls {

using playlist::LineKind;
using playlist::rules::continuesCharacter;
using playlist::rules::unitValue;

// ---- The list's rules, for UTF-8 bytes, Windows-1251 bytes and UTF-16.

template <typename Unit>
const Unit* skipCharacters(const Unit* b, const Unit* e, int count) {
    for (int i = 0; i < count && b != e; ++i) {
        ++b;
        while (b != e && continuesCharacter(*b))
            ++b;
    }
    return b;
}

template <typename Unit>
bool startsWith(const Unit* b, const Unit* e, const char* prefix, std::size_t n) {
    if (static_cast<std::size_t>(e - b) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (unitValue(b[i]) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

// keyLength: the prefix already matched, which holds no '='.
template <typename Unit>
const Unit* afterFirstEquals(const Unit* b, const Unit* e, std::size_t keyLength) {
    for (const Unit* p = b + keyLength; p != e; ++p) {
        if (unitValue(*p) == '=')
            return p + 1;
    }
    return b;  // no '=': the whole line is the value
}

template <typename Unit>
struct Classified {
    LineKind kind = LineKind::None;
    const Unit* valueBegin = nullptr;
    const Unit* valueEnd = nullptr;
};

template <typename Unit>
Classified<Unit> classify(const Unit* b, const Unit* e) {
    // The five prefixes start with five different letters, so one test decides.
    if (b == e)
        return {};
    switch (unitValue(*b)) {
        case 'P':
            // A key line shorter than its key still counts, with an empty value.
            if (startsWith(b, e, "Play", 4))
                return {LineKind::PlaylistName, skipCharacters(b, e, 13), e};
            break;
        case 'T':
            if (startsWith(b, e, "Title", 5))
                return {LineKind::Title, afterFirstEquals(b, e, 5), e};
            break;
        case 'L':
            if (startsWith(b, e, "Length", 6))
                return {LineKind::Length, afterFirstEquals(b, e, 6), e};
            break;
        case 'N':
            if (startsWith(b, e, "Num", 3))
                return {LineKind::EntryCount, skipCharacters(b, e, 16), e};
            break;
        case 'V':
            if (startsWith(b, e, "Ver", 3))
                return {LineKind::Version, skipCharacters(b, e, 8), e};
            break;
        default:
            break;
    }
    return {};
}

// ---- The entries' rules, on the bytes of a line before its '='.

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether [b, e) is word in any letter case; word is in the format's case.
inline bool sameIgnoringCase(const char* b, const char* e, std::string_view word) {
    if (static_cast<std::size_t>(e - b) != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (asciiLower(b[i]) != asciiLower(word[i]))
            return false;
    }
    return true;
}

enum class KeyKind { None, File, Title, Length, NumberOfEntries, Version, PlaylistName };

struct Key {
    KeyKind kind = KeyKind::None;
    std::int64_t number = 0;
    bool otherCase = false;
    bool leadingZeros = false;  // the number is written with zeros before it
};

// More digits than this are no number this reading takes.
constexpr int kMaxNumberDigits = 18;

// The value of [b, e) when it is digits only, -1 otherwise. (Not an optional:
// returned through memory, it costs the reading a tenth of its time.)
inline std::int64_t digitsValue(const char* b, const char* e) {
    if (b == e)
        return -1;
    while (e - b > 1 && *b == '0')
        ++b;
    if (e - b > kMaxNumberDigits)
        return -1;
    std::int64_t n = 0;
    for (; b != e; ++b) {
        if (!isAsciiDigit(*b))
            return -1;
        n = n * 10 + (*b - '0');
    }
    return n;
}

// The key of the format that [b, e) is, in any letter case.
inline Key keyOf(const char* b, const char* e) {
    struct Known {
        std::string_view name;
        KeyKind kind;
        bool numbered;
    };
    static constexpr Known kFile{"File", KeyKind::File, true};
    static constexpr Known kTitle{"Title", KeyKind::Title, true};
    static constexpr Known kLength{"Length", KeyKind::Length, true};
    static constexpr Known kCount{"NumberOfEntries", KeyKind::NumberOfEntries, false};
    static constexpr Known kVersion{"Version", KeyKind::Version, false};
    static constexpr Known kName{"PlaylistName", KeyKind::PlaylistName, false};
    // The six keys start with six different letters.
    const Known* known = nullptr;
    switch (asciiLower(*b)) {
        case 'f':
            known = &kFile;
            break;
        case 't':
            known = &kTitle;
            break;
        case 'l':
            known = &kLength;
            break;
        case 'n':
            known = &kCount;
            break;
        case 'v':
            known = &kVersion;
            break;
        case 'p':
            known = &kName;
            break;
        default:
            return {};
    }
    const std::size_t n = known->name.size();
    if (static_cast<std::size_t>(e - b) < n || !sameIgnoringCase(b, b + n, known->name))
        return {};
    Key key{known->kind, 0, std::memcmp(b, known->name.data(), n) != 0};
    if (known->numbered) {
        // Entries are numbered from 1; the digits may start with zeros.
        key.number = digitsValue(b + n, e);
        if (key.number <= 0)
            return {};
        key.leadingZeros = b[n] == '0';
    } else if (b + n != e) {
        return {};
    }
    return key;
}

// A key line as nearly every writer spells it: "File", "Title" or "Length" in
// the format's case at the line's start, a number without zeros before it and
// '=' straight after. Such a line is that key by keyOf() too, with no finding
// of how it is written, and by the list's rules a title exactly when it is
// "Title": the reading takes it without trimming or parsing the key again.
// Any other line gives KeyKind::None and goes the general way.
struct UsualKey {
    KeyKind kind = KeyKind::None;
    std::int64_t number = 0;
    const char* equals = nullptr;
};

// The digits of a usual key are read eight at once where a load puts the
// first byte lowest.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Of eight bytes as loaded from memory, the first in the lowest: how many
// come first that are digits. A byte below '0' borrows, and a sum past 0x80
// carries, only into the bytes after it, which do not count.
inline int leadingDigitCount(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t x = bytes - 0x30 * kOnes;  // a digit's byte is 0 to 9
    const std::uint64_t off = ((x + 0x76 * kOnes) | x) & (0x80 * kOnes);
    return off == 0 ? 8 : __builtin_ctzll(off) / 8;
}

// The value of the first count (1 to 8) bytes, all digits: moved to the top
// behind zeros, then summed in pairs, fours and eights.
inline std::uint64_t leadingDigitsValue(std::uint64_t bytes, int count) {
    std::uint64_t x = bytes << (8 * (8 - count));
    x = ((x & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    x = ((x & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((x & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

inline UsualKey usualKey(const char* b, const char* e) {
    // Each prefix compared at a size known here, which needs no call; the
    // line holds the key, a first digit and the '='.
    UsualKey key;
    const char* p = nullptr;
    switch (*b) {
        case 'F':
            if (e - b < 6 || std::memcmp(b + 1, "ile", 3) != 0)
                return {};
            key.kind = KeyKind::File;
            p = b + 4;
            break;
        case 'T':
            if (e - b < 7 || std::memcmp(b + 1, "itle", 4) != 0)
                return {};
            key.kind = KeyKind::Title;
            p = b + 5;
            break;
        case 'L':
            if (e - b < 8 || std::memcmp(b + 1, "ength", 5) != 0)
                return {};
            key.kind = KeyKind::Length;
            p = b + 6;
            break;
        default:
            return {};
    }
    if (*p < '1' || *p > '9')
        return {};
    const char* digitsEnd = p + std::min<std::ptrdiff_t>(e - p, kMaxNumberDigits);
    std::int64_t number = 0;
    if (kLittleEndian && e - p >= 8) {
        // Up to eight digits at once, as most numbers are.
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, p, 8);
        const int count = leadingDigitCount(bytes);
        number = static_cast<std::int64_t>(leadingDigitsValue(bytes, count));
        p += count;
        if (count < 8) {
            if (*p != '=')
                return {};
            key.number = number;
            key.equals = p;
            return key;
        }
    }
    for (; p != digitsEnd && isAsciiDigit(*p); ++p)
        number = number * 10 + (*p - '0');
    if (p == e || *p != '=')
        return {};  // no '=' after at most kMaxNumberDigits digits
    key.number = number;
    key.equals = p;
    return key;
}

}  // namespace korvelin::formats::pls
