#include "csv.h"

#include <cstdint>
#include <cstring>

namespace korvelin::entries {

QByteArray csvTable(const QString& header) {
    return QByteArray("\xEF\xBB\xBF") + header.toUtf8() + "\r\n";
}

namespace {

bool isFormula(QByteArrayView utf8) {
    static constexpr QByteArrayView kFormulaStarts("=+-@\t\r");
    return !utf8.isEmpty() && kFormulaStarts.contains(utf8.front());
}

// Whether one of ; " LF CR is in the bytes: eight at a time, as every field
// of a saved playlist is looked at.
bool holdsSeparator(QByteArrayView utf8) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto hasByte = [](std::uint64_t word, char c) {
        const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    qsizetype i = 0;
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
    return isFormula(utf8) || utf8.startsWith(' ') || utf8.endsWith(' ') ||
           utf8.startsWith('\'') || holdsSeparator(utf8);
}

void appendCsvField(QByteArray& out, QByteArrayView utf8) {
    if (!csvNeedsQuotes(utf8)) {
        out.append(utf8.data(), utf8.size());
        return;
    }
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
