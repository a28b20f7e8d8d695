// korvelin_genpls N OUT [--cp1251] [--crlf] [--seed S] [--format pls|m3u8|xspf]:
// writes a deterministic playlist of N tracks in the usual PLS layout, or as M3U8
// or XSPF with the same titles and lengths, to OUT ("-" for standard output).
// korvelin_genpls N OUT --worst KIND: N short lines of a kind that costs the
// reading the most memory for its bytes, or one value of N bytes (playlist_generator.h).

#include "playlist_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fputs(
        "usage: korvelin_genpls N OUT [--cp1251] [--crlf] [--seed S] [--format pls|m3u8|xspf]\n"
        "       korvelin_genpls N OUT --worst file|file-up|title|num|ver|length|equals|empty|byte|"
        "many|value\n",
        stderr);
    return 2;
}

bool parseNumber(const char* text, long long min, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= min;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    korvelin::bench::GeneratorOptions options;
    long long n = 0;
    if (!parseNumber(argv[1], 0, n))
        return usage();
    options.tracks = n;
    std::string bytes;
    const bool worst = argc == 5 && std::strcmp(argv[3], "--worst") == 0;
    if (worst && !korvelin::bench::generateWorstCase(argv[4], n, bytes))
        return usage();
    for (int i = 3; i < argc && !worst; ++i) {
        if (std::strcmp(argv[i], "--cp1251") == 0) {
            options.windows1251 = true;
        } else if (std::strcmp(argv[i], "--crlf") == 0) {
            options.crlf = true;
        } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            if (std::strcmp(name, "pls") == 0)
                options.format = korvelin::bench::PlaylistFormat::Pls;
            else if (std::strcmp(name, "m3u8") == 0)
                options.format = korvelin::bench::PlaylistFormat::M3u8;
            else if (std::strcmp(name, "xspf") == 0)
                options.format = korvelin::bench::PlaylistFormat::Xspf;
            else
                return usage();
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            long long seed = 0;
            if (!parseNumber(argv[++i], 0, seed))
                return usage();
            options.seed = static_cast<std::uint64_t>(seed);
        } else {
            return usage();
        }
    }

    if (!worst)
        korvelin::bench::generatePlaylist(options, bytes);
    const bool toStdout = std::strcmp(argv[2], "-") == 0;
    std::FILE* f = toStdout ? stdout : std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if ((!toStdout && std::fclose(f) != 0) || !ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
