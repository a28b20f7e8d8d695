#pragma once

// The reading of a playlist of another format, on its own: the entries read
// by the file's extension (.m3u, .m3u8, .xspf; a .pls by the list's and the
// entries' readings), then the list's rows made from them.

#include <QString>

namespace korvelin::bench {

// One reading of the file in a fresh process; prints read_ms=, rows_ms=,
// entries=, tracks=, file_mib= and peak_rss_mib=.
int readOnce(const QString& path);

}  // namespace korvelin::bench
