#pragma once

// Deterministic playlists in the usual PLS layout, or as M3U8 or XSPF with the
// same titles and lengths, for the benchmarks and for trying the program on
// large files. The same options always give the same bytes.

#include <cstdint>
#include <string>

namespace korvelin::bench {

enum class PlaylistFormat { Pls, M3u8, Xspf };

struct GeneratorOptions {
    std::int64_t tracks = 1000;
    PlaylistFormat format = PlaylistFormat::Pls;  // M3U8 and XSPF are UTF-8 always
    bool windows1251 = false;                     // else UTF-8
    bool crlf = false;                            // else LF
    std::uint64_t seed = 1;
};

// Appends the whole playlist to out.
void generatePlaylist(const GeneratorOptions& options, std::string& out);

// The title that generatePlaylist gives track k (from 1), in UTF-8.
std::string generatedTitle(const GeneratorOptions& options, std::int64_t track);

// Playlists of many very short lines, whose reading keeps more than their
// bytes: the worst cases of memory for the load, the check and the save.
// Kinds: file (FileN=a), file-up (FileN=../aN), title (TitleN=), num (Num),
// ver (Ver), length (one title, then Length), equals (=), empty (empty lines),
// byte (x), many (" file0N =a", seven findings a line); and value, one file
// value of `lines` bytes, which shows every copy a command makes of a value.
// False for another kind.
bool generateWorstCase(const std::string& kind, std::int64_t lines, std::string& out);

}  // namespace korvelin::bench
