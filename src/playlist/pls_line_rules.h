#pragma once

// The line rules written once for the kinds of text the program handles: UTF-8
// bytes (the reader's hot path), Windows-1251 bytes as unsigned char (one byte
// one character) and UTF-16 (the QString interface).

#include "pls_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace korvelin::rules {

inline char32_t unitValue(char c) {
    return static_cast<unsigned char>(c);
}
inline char32_t unitValue(unsigned char c) {
    return c;
}
inline char32_t unitValue(char16_t c) {
    return c;
}

// Whether a code unit continues the character before it, so that fixed
// positions count characters rather than bytes or surrogate halves.
inline bool continuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
inline bool continuesCharacter(unsigned char) {
    return false;
}
inline bool continuesCharacter(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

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

inline bool isSkippedBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}
inline bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// The common whole text of an optional sign, up to 15 digits and an optional
// fraction of at least one digit ("245", "-1", "187.25"), read at once. Both
// the digits and the power of ten are then exact doubles, so one division
// rounds as the full conversion below does. False for anything else.
template <typename Unit>
bool shortDecimal(const Unit* p, const Unit* e, double& value) {
    bool negative = false;
    if (p != e && (unitValue(*p) == '+' || unitValue(*p) == '-')) {
        negative = unitValue(*p) == '-';
        ++p;
    }
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1;  // digits after the point; -1 without a point
    for (; p != e; ++p) {
        const char32_t c = unitValue(*p);
        if (isDigit(c)) {
            if (++count > 15)
                return false;
            digits = digits * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0 && count > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || fraction == 0)
        return false;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    value = static_cast<double>(digits);
    if (fraction > 0)
        value /= kPowers[fraction];
    if (negative)
        value = -value;
    return true;
}

template <typename Unit>
double leadingNumber(const Unit* p, const Unit* e) {
    if (double quick = 0; shortDecimal(p, e, quick))
        return quick;

    auto skipBlanks = [&] {
        while (p != e && isSkippedBlank(unitValue(*p)))
            ++p;
    };

    bool negative = false;
    skipBlanks();
    if (p != e && (unitValue(*p) == '+' || unitValue(*p) == '-')) {
        negative = unitValue(*p) == '-';
        ++p;
    }

    // The mantissa, blanks removed, as plain ASCII for std::from_chars.
    std::string text;
    bool seenPoint = false;
    bool anyDigit = false;
    long long leadingZeros = 0;   // zeros before the first significant digit
    long long integerDigits = 0;  // significant digits before the point
    bool significant = false;
    std::uint64_t smallValue = 0;  // exact value while the number is a short integer
    for (;;) {
        skipBlanks();
        if (p == e)
            break;
        const char32_t c = unitValue(*p);
        if (isDigit(c)) {
            anyDigit = true;
            if (c != '0')
                significant = true;
            if (!significant)
                ++leadingZeros;
            else if (!seenPoint)
                ++integerDigits;
            if (text.size() < 15)
                smallValue = smallValue * 10 + (c - '0');
            text.push_back(static_cast<char>(c));
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            text.push_back('.');
        } else {
            break;
        }
        ++p;
    }
    if (!anyDigit)
        return 0.0;

    // An exponent counts only with at least one digit: "1e" reads as 1.
    std::string exponent;
    if (p != e && (unitValue(*p) == 'e' || unitValue(*p) == 'E')) {
        const Unit* q = p + 1;
        auto skipBlanksQ = [&] {
            while (q != e && isSkippedBlank(unitValue(*q)))
                ++q;
        };
        skipBlanksQ();
        std::string digits;
        if (q != e && (unitValue(*q) == '+' || unitValue(*q) == '-')) {
            if (unitValue(*q) == '-')
                digits.push_back('-');
            ++q;
        }
        for (;;) {
            skipBlanksQ();
            if (q == e || !isDigit(unitValue(*q)))
                break;
            digits.push_back(static_cast<char>(unitValue(*q)));
            ++q;
        }
        if (!digits.empty() && digits != "-")
            exponent = std::move(digits);
    }

    double value = 0.0;
    if (!seenPoint && exponent.empty() && text.size() <= 15) {
        value = static_cast<double>(smallValue);
    } else {
        if (!exponent.empty()) {
            text.push_back('e');
            text += exponent;
        }
        const char* first = text.data();
        const char* last = first + text.size();
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Decide between overflow and underflow from the decimal magnitude.
            long long exp10 = 0;
            bool expNegative = false;
            for (char c : exponent) {
                if (c == '-') {
                    expNegative = true;
                } else if (exp10 < 1'000'000'000'000LL) {
                    exp10 = exp10 * 10 + (c - '0');
                }
            }
            if (expNegative)
                exp10 = -exp10;
            const long long magnitude =
                (integerDigits > 0 ? integerDigits : -(leadingZeros - 1)) + exp10;
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negative ? -value : value;
}

}  // namespace korvelin::rules
