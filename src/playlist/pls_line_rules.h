#pragma once

// The line rules written once for the kinds of text the program handles: UTF-8
// bytes (the reader's hot path), Windows-1251 bytes as unsigned char (one byte
// one character) and UTF-16 (the QString interface).

#include "pls_line.h"
#include "utf8_check.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace korvelin::playlist::rules {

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
    return isUtf8Continuation(c);
}
inline bool continuesCharacter(unsigned char) {
    return false;
}
inline bool continuesCharacter(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

inline bool isSkippedBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}
inline bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

template <typename Unit>
const Unit* skipBlanks(const Unit* p, const Unit* e) {
    while (p != e && isSkippedBlank(unitValue(*p)))
        ++p;
    return p;
}

// An optional '+' or '-' at p, passed over; true for '-'.
template <typename Unit>
bool readSign(const Unit*& p, const Unit* e) {
    if (p == e)
        return false;
    const char32_t c = unitValue(*p);
    if (c != '+' && c != '-')
        return false;
    ++p;
    return c == '-';
}

// The common whole text of an optional sign, up to 15 digits and an optional
// fraction of at least one digit ("245", "-1", "187.25"), read at once. Both
// the digits and the power of ten are then exact doubles, so one division
// rounds as the full conversion below does. False for anything else.
// Inlined by force: a call here costs the reader's loop some 4 %.
template <typename Unit>
[[gnu::always_inline]] inline bool shortDecimal(const Unit* p, const Unit* e, double& value) {
    const bool negative = readSign(p, e);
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

// The digits of a number with at most one point, blanks removed, as plain
// ASCII for std::from_chars.
struct NumberDigits {
    std::string text;
    bool seenPoint = false;
    bool any = false;  // at least one digit
};

// Digits with at most one point, blanks anywhere between them; gives where
// the number goes on.
template <typename Unit>
const Unit* readDigits(const Unit* p, const Unit* e, NumberDigits& digits) {
    for (p = skipBlanks(p, e); p != e; p = skipBlanks(p + 1, e)) {
        const char32_t c = unitValue(*p);
        if (isDigit(c)) {
            digits.any = true;
        } else if (c == '.' && !digits.seenPoint) {
            digits.seenPoint = true;
        } else {
            break;
        }
        digits.text.push_back(static_cast<char>(c));
    }
    return p;
}

// The exponent at p as from_chars reads it ("-12", "3"): the letter E in either
// case, an optional sign and at least one digit, blanks anywhere between them.
// Empty when there is none, so that "1e" and "1e+" read as 1.
template <typename Unit>
std::string readExponent(const Unit* p, const Unit* e) {
    std::string exponent;
    if (p == e || (unitValue(*p) != 'e' && unitValue(*p) != 'E'))
        return exponent;
    p = skipBlanks(p + 1, e);
    if (readSign(p, e))
        exponent.push_back('-');
    for (p = skipBlanks(p, e); p != e && isDigit(unitValue(*p)); p = skipBlanks(p + 1, e))
        exponent.push_back(static_cast<char>(unitValue(*p)));
    if (exponent == "-")
        exponent.clear();
    return exponent;
}

// A number whose value a double cannot hold, which from_chars reports without
// a value: infinity or zero, decided from the power of ten of its first
// significant digit.
inline double saturated(std::string_view digits, std::string_view exponent) {
    long long leadingZeros = 0;   // zeros before the first significant digit
    long long integerDigits = 0;  // significant digits before the point
    bool significant = false;
    bool afterPoint = false;
    for (char c : digits) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        significant = significant || c != '0';
        if (!significant)
            ++leadingZeros;
        else if (!afterPoint)
            ++integerDigits;
    }
    long long exp10 = 0;
    for (char c : exponent) {
        if (c != '-' && exp10 < 1'000'000'000'000LL)
            exp10 = exp10 * 10 + (c - '0');
    }
    if (!exponent.empty() && exponent.front() == '-')
        exp10 = -exp10;
    const long long magnitude = (integerDigits > 0 ? integerDigits : -(leadingZeros - 1)) + exp10;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The value of the digits and the exponent, without the sign.
inline double decimalValue(NumberDigits& digits, const std::string& exponent) {
    std::string& text = digits.text;
    if (exponent.empty() && !digits.seenPoint && text.size() <= 15) {
        std::uint64_t whole = 0;  // exact: 15 digits fit a double
        for (char c : text)
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        return static_cast<double>(whole);
    }
    const std::size_t digitCount = text.size();
    if (!exponent.empty()) {
        text.push_back('e');
        text += exponent;
    }
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (std::from_chars(first, last, value, std::chars_format::general).ec ==
        std::errc::result_out_of_range)
        return saturated(std::string_view(text).substr(0, digitCount), exponent);
    return value;
}

// The conversion in its steps, for any text that shortDecimal does not take.
template <typename Unit>
double writtenOutNumber(const Unit* p, const Unit* e) {
    p = skipBlanks(p, e);
    const bool negative = readSign(p, e);
    NumberDigits digits;
    p = readDigits(p, e, digits);
    if (!digits.any)
        return 0.0;
    const double value = decimalValue(digits, readExponent(p, e));
    return negative ? -value : value;
}

// The number a text begins with, 0 when it begins with none.
template <typename Unit>
double leadingNumber(const Unit* p, const Unit* e) {
    if (double quick = 0; shortDecimal(p, e, quick))
        return quick;
    return writtenOutNumber(p, e);
}

}  // namespace korvelin::playlist::rules
