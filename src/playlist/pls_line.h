#pragma once

#include <QStringView>

namespace korvelin::playlist {

// The kinds of playlist line that carry meaning; every other line is ignored.
enum class LineKind { None, PlaylistName, Title, Length, EntryCount, Version };

struct ClassifiedLine {
    LineKind kind = LineKind::None;
    QStringView value;  // empty for LineKind::None
};

// Recognises a line by its case-sensitive prefix and cuts its value: after the
// first '=' for titles and lengths (the whole line without one), at a fixed
// character position for the playlist name, the entry count and the version.
ClassifiedLine classifyLine(QStringView line);

// The double-precision number a text begins with, 0 when it begins with none.
// Blanks, tabs and line feeds are passed over anywhere; a value too large for
// a double gives an infinity.
double leadingNumber(QStringView text);

}  // namespace korvelin::playlist
