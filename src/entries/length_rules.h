#pragma once

// The two rules for the text of a length line, side by side because they
// answer two questions:
// - listedSeconds: how long the track is for Korvelin. The list, its
//   statistics and the picture of lengths count the number the text begins
//   with ("245 sec", "+187" and "1e2" are 245, 187 and 100 s; a text with no
//   number is 0 s), so the export writes that too: a file made from a
//   playlist keeps every length the list counted.
// - plainSeconds: whether every player reads the text alike. Others read
//   "245 sec" as no length at all, so the check names such values
//   («Длительность не число»), and the export writes a plain value as it is.

#include "playlist/length_statistics.h"
#include "playlist/pls_line_rules.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace korvelin::entries {

// Whole seconds as the list counts them: the leading number rounded half to
// even, none when it is below 0 (-1 for a stream) or beyond 32 bits.
inline std::optional<std::int32_t> listedSeconds(QByteArrayView utf8) {
    return playlist::countedLength(
        playlist::rules::leadingNumber(utf8.data(), utf8.data() + utf8.size()));
}

// Digits with at most one point, blanks (space, tab) around them: the digits
// without the blanks, or none.
inline std::optional<QByteArrayView> plainSeconds(QByteArrayView value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.isEmpty() && blank(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && blank(value.back()))
        value.chop(1);
    bool digit = false;
    bool point = false;
    for (const char c : value) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    return value;
}

}  // namespace korvelin::entries
