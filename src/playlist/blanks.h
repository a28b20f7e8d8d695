#pragma once

// The blanks a playlist's key, value or tag may be padded with: spaces and
// tabs, as players pass them over.

#include <utility>

namespace korvelin::playlist {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// [b, e) without the blanks at either end.
inline std::pair<const char*, const char*> trimmed(const char* b, const char* e) {
    while (b != e && isBlank(*b))
        ++b;
    while (e != b && isBlank(e[-1]))
        --e;
    return {b, e};
}

}  // namespace korvelin::playlist
