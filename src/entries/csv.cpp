/*
 * Builds the parts of a semicolon-separated table in UTF-8: the header row and single fields.
 * appendCsvField quotes a field only when csvNeedsQuotes asks for it; the separators between
 * fields are left to the caller.
 */
#include "csv.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
#include <emmintrin.h>
#endif

namespace korvelin::entries {

QByteArray csvTable(const QString& header) {
    // Starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    // The header is not quoted, so it must be a finished row.
    return QByteArray("\xEF\xBB\xBF") + header.toUtf8() + "\r\n";
}

namespace {

bool isFormula(QByteArrayView utf8) {
    if (utf8.isEmpty())
        return false;
    switch (utf8.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

// Whether one of ; " LF CR is in the bytes: sixteen or eight at a time, as
// every field of a saved playlist is looked at.
bool holdsSeparator(QByteArrayView utf8) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // The XOR turns a matching byte into zero, and subtracting one then sets its high bit: 3B ^ 3B
    // = 00, 00 - 01 = FF. A borrow can mark a neighbour wrongly, but only when a real match lies
    // below it, so the yes or no is right.
    const auto hasByte = [](std::uint64_t word, char c) {
        const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    // Shared by all the loops: with SSE2, 37 bytes are read as two blocks of 16 and then five
    // single bytes.
    qsizetype i = 0;
#if defined(__SSE2__) && !defined(KORVELIN_NO_SIMD)
    const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; i + 16 <= utf8.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
        const __m128i any = _mm_or_si128(_mm_or_si128(is(v, ';'), is(v, '"')),
                                         _mm_or_si128(is(v, '\n'), is(v, '\r')));
        if (_mm_movemask_epi8(any) != 0)
            return true;
    }
#endif
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, utf8.data() + i, sizeof word);
        if (hasByte(word, ';') || hasByte(word, '"') || hasByte(word, '\n') || hasByte(word, '\r'))
            return true;
    }
    for (; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == ';' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

}  // namespace

bool csvNeedsQuotes(QByteArrayView utf8) {
    // Blanks at either end are kept by quotes, as is the apostrophe.
    return isFormula(utf8) || utf8.startsWith(' ') || utf8.endsWith(' ') || utf8.startsWith('\'') ||
           holdsSeparator(utf8);
}

void appendCsvField(QByteArray& out, QByteArrayView utf8) {
    if (csvNeedsQuotes(utf8))
        appendQuotedCsvField(out, utf8);
    else
        out.append(utf8.data(), utf8.size());
}

// The apostrophe goes inside the quotes, so that a spreadsheet takes the field as text: =a"b
// becomes "'=a""b".
void appendQuotedCsvField(QByteArray& out, QByteArrayView utf8) {
    out.append('"');
    if (isFormula(utf8))
        out.append('\'');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

}  // namespace korvelin::entries
