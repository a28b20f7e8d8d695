/*
 * Builds playlist text in memory from seeded random draws, appending it to the caller's string.
 * generatePlaylist writes a header, a block for each track and a footer in the chosen format. A
 * track's title comes from a generator started from the seed and the track's number, while the
 * lengths come from one generator that runs through the whole list. Titles and paths are composed
 * in UTF-8 and converted or escaped as they are appended. generateWorstCase draws nothing: it
 * repeats a short line, or a single byte, as often as asked. The number and order of the draws fix
 * the bytes, so an added draw changes what later draws give.
 */
#include "playlist_generator.h"

#include <array>
#include <charconv>

namespace korvelin::bench {

namespace {

// splitmix64: small, fast and the same on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state moves on by a fixed step and wraps on unsigned overflow. The mixing below
        // works on the copy z, so it never feeds back into the state.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, n).
    std::uint32_t below(std::uint32_t n) {
        // Scales the upper 32 bits by n instead of taking a remainder: for n = 41 and upper bits
        // 0x80000000 the product shifted down is 20. Both factors fit 32 bits, so the 64-bit
        // product cannot overflow, and n = 0 gives 0.
        return static_cast<std::uint32_t>((next() >> 32) * n >> 32);
    }

  private:
    std::uint64_t state_;
};

// Words in UTF-8; every character is one Windows-1251 has too.
constexpr std::array<const char*, 24> kLatinWords = {
    "Love",   "Night",   "River", "Blue",  "Summer", "Dance", "Heart", "Road",
    "Rain",   "Shadow",  "Fire",  "Dream", "Sky",    "Stone", "Moon",  "Wild",
    "Silver", "Morning", "Echo",  "City",  "Ocean",  "Light", "Home",  "Gold"};
constexpr std::array<const char*, 24> kCyrillicWords = {
    "Звезда", "Осень",  "Город", "Ночь",  "Река",   "Кино",  "Ветер", "Дорога",
    "Свет",   "Время",  "Небо",  "Сон",   "Ёлка",   "Песня", "Море",  "Лето",
    "Зима",   "Группа", "Дождь", "Огонь", "Солнце", "Весна", "Мечта", "Берег"};

// Characters of a UTF-8 string (each of our words' characters is 1 or 2 bytes).
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    // Counts the bytes that start a character; UTF-8 continuation bytes have 10 as their top bits.
    // "Ёлка" is 8 bytes and counts as 4.
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A title of 20 to 60 characters, "Artist - Song" with words of both alphabets;
// about one in twelve holds a '='.
std::string makeTitle(Random& random) {
    // below(41) gives 0 to 40, hence 20 to 60. The target counts characters, so a title with
    // Cyrillic words takes more bytes than that.
    const std::size_t target = 20 + random.below(41);
    std::string title;
    const bool cyrillicArtist = random.below(2) == 0;
    auto word = [&](bool cyrillic) {
        return cyrillic ? kCyrillicWords[random.below(kCyrillicWords.size())]
                        : kLatinWords[random.below(kLatinWords.size())];
    };
    // The two artist words and the separator take at most 18 characters ("Morning Morning - ") and
    // the target is at least 20. So the loop below runs at least once, and the cut leaves both
    // words and the separator whole; generatePlaylist relies on that when it takes the artist from
    // the title.
    title += word(cyrillicArtist);
    title += ' ';
    title += word(cyrillicArtist);
    title += random.below(12) == 0 ? " = " : " - ";
    // Each round adds a word and a blank and may overshoot the target; the cut below takes off the
    // excess.
    while (characters(title) < target) {
        title += word(random.below(2) == 0);
        title += ' ';
    }
    // Cut back to the target, on a character boundary, without a trailing blank.
    std::size_t chars = 0;
    std::size_t cut = 0;
    // Stops at the first byte of the character after the target, so a two-byte letter is never
    // split. With a target of 20, "Love Rain - Night City " becomes "Love Rain - Night Ci". When
    // the title has exactly the target's length, the loop runs to the end and nothing is cut.
    for (; cut < title.size(); ++cut) {
        if ((static_cast<unsigned char>(title[cut]) & 0xC0) != 0x80) {
            if (chars == target)
                break;
            ++chars;
        }
    }
    title.resize(cut);
    // Replacing the blank instead of removing it keeps the length at the target: with a target of
    // 23, "Love Rain - Night City " ends in "City." instead.
    if (title.back() == ' ')
        title.back() = '.';
    return title;
}

// Of 100 kinds, 0 to 3 are streams, 4 to 7 get two decimals, 8 to 11 get one, and the rest are
// whole seconds from 60 to 600. Kind 5 may give "245.37", kind 9 "245.3". A call takes one to four
// draws, so a track's length depends on the tracks before it.
void appendLength(Random& random, std::string& out) {
    const std::uint32_t kind = random.below(100);
    if (kind < 4) {
        out += "-1";  // a stream
        return;
    }
    char buf[16];
    const std::uint32_t seconds = 60 + random.below(541);
    auto r = std::to_chars(buf, buf + sizeof buf, seconds);
    out.append(buf, r.ptr);
    if (kind < 12) {
        out += '.';
        out += static_cast<char>('0' + random.below(10));
        if (kind < 8)
            out += static_cast<char>('0' + random.below(10));
    }
}

void appendNumber(std::int64_t n, std::string& out) {
    char buf[24];
    // to_chars writes no terminating zero, so the text is appended up to r.ptr. The longest 64-bit
    // value takes 20 characters with its sign, which fits the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// UTF-8 of our alphabet to Windows-1251: ASCII, А..я, Ё and ё.
void appendWindows1251(const std::string& utf8, std::string& out) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        // Takes the second byte and steps past it, so the input must be ASCII and whole two-byte
        // characters. A word with a three-byte character would come out wrong.
        const auto b2 = static_cast<unsigned char>(utf8[++i]);
        // Joins the payload bits of both bytes: "З" is D0 97, which gives 0x417 and then 0xC0 + 7
        // = 0xC7. Ё and ё lie outside the unbroken run from А to я and so have their own cases.
        const unsigned u = (b & 0x1Fu) << 6 | (b2 & 0x3Fu);
        if (u == 0x401)
            out += '\xA8';
        else if (u == 0x451)
            out += '\xB8';
        else
            out += static_cast<char>(0xC0 + (u - 0x410));
    }
}

}  // namespace

std::string generatedTitle(const GeneratorOptions& options, std::int64_t track) {
    // A fresh generator for each track lets a title be asked for without making the ones before
    // it. The multiplication sets neighbouring seeds far apart, so seed 2 does not just repeat the
    // titles of seed 1 shifted by one track.
    Random random(options.seed * 0x100000001B3ULL + static_cast<std::uint64_t>(track));
    return makeTitle(random);
}

namespace {

// The path as a file:// URI of the system it names, as XSPF writers give it.
void appendFileUri(const std::string& path, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "file:///";
    for (const char c : path) {
        // Unsigned, because the shift and the table index below would go negative for the bytes of
        // Cyrillic letters. Each such byte is escaped by itself: "З" becomes %D0%97, and a blank
        // %20.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += '/';
        } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                   c == '.' || c == '-' || c == '_' || c == ':' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

// Escapes what element text needs; quotes stay as they are, so this does not serve for attribute
// values.
void appendXmlText(const std::string& text, std::string& out) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

// Seconds as written for PLS ("245", "187.25", "-1") in whole milliseconds;
// none for a stream.
bool appendMilliseconds(const std::string& seconds, std::string& out) {
    if (seconds == "-1")
        return false;
    const std::size_t point = seconds.find('.');
    // Works on the digits as text, so nothing is rounded. Without a point, find gives npos and
    // substr takes the whole string.
    std::string ms = seconds.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : seconds.substr(point + 1);
    // Pads the decimals to three digits: "187.25" gives "187" and "250", so 187250, and "245"
    // gives "245" and "000", so 245000.
    fraction.resize(3, '0');
    ms += fraction;
    out += ms;
    return true;
}

}  // namespace

void generatePlaylist(const GeneratorOptions& options, std::string& out) {
    const bool pls = options.format == PlaylistFormat::Pls;
    const char* eol = options.crlf ? "\r\n" : "\n";
    // Keys, numbers and lengths are ASCII, the same bytes in both encodings, so only paths and
    // titles go through here.
    auto text = [&](const std::string& utf8) {
        if (options.windows1251 && pls)
            appendWindows1251(utf8, out);
        else
            out += utf8;
    };
    // An estimate of 200 bytes a track, to save regrowing the string; a longer result still fits,
    // as the string grows by itself.
    out.reserve(out.size() + static_cast<std::size_t>(options.tracks) * 200);
    if (options.format == PlaylistFormat::Pls) {
        out += "[playlist]";
        out += eol;
    } else if (options.format == PlaylistFormat::M3u8) {
        out += "#EXTM3U";
        out += eol;
    } else {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        out += eol;
        out += "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">";
        out += eol;
        out += "  <trackList>";
        out += eol;
    }
    // The lengths have their own generator, and each track draws from it before the format is
    // looked at, so the three formats get the same lengths for the same seed.
    Random lengths(options.seed ^ 0xA5A5A5A5A5A5A5A5ULL);
    std::string length;
    std::string path;
    for (std::int64_t k = 1; k <= options.tracks; ++k) {
        const std::string title = generatedTitle(options, k);
        // D:\Music\<artist>\<k> <artist>.mp3, the artist being the first two words.
        const std::string artist = title.substr(0, title.find(' ', title.find(' ') + 1));
        // For track 7 titled "Love Rain - Night Ci" the artist ends at the second blank, and the
        // path is D:\Music\Love Rain\7 Love Rain.mp3. The number keeps paths of the same artist
        // distinct.
        path = "D:\\Music\\";
        path += artist;
        path += '\\';
        appendNumber(k, path);
        path += ' ';
        path += artist;
        path += ".mp3";
        length.clear();
        appendLength(lengths, length);
        switch (options.format) {
            case PlaylistFormat::Pls:
                out += "File";
                appendNumber(k, out);
                out += '=';
                text(path);
                out += eol;
                out += "Title";
                appendNumber(k, out);
                out += '=';
                // A title with " = " is written as it is, so its line holds a second '=' after the
                // one that ends the key.
                text(title);
                out += eol;
                out += "Length";
                appendNumber(k, out);
                out += '=';
                out += length;
                out += eol;
                break;
            case PlaylistFormat::M3u8:
                out += "#EXTINF:";
                out += length;
                out += ',';
                out += title;
                out += eol;
                out += path;
                out += eol;
                break;
            case PlaylistFormat::Xspf:
                out += "    <track>";
                out += eol;
                out += "      <location>";
                appendFileUri(path, out);
                out += "</location>";
                out += eol;
                out += "      <title>";
                appendXmlText(title, out);
                out += "</title>";
                out += eol;
                {
                    // Whether there is a duration is known only after the opening tag is written,
                    // so a stream's tag is taken back by shrinking to this size.
                    const std::size_t before = out.size();
                    out += "      <duration>";
                    if (appendMilliseconds(length, out)) {
                        out += "</duration>";
                        out += eol;
                    } else {
                        out.resize(before);
                    }
                }
                out += "    </track>";
                out += eol;
                break;
        }
    }
    // The count comes after the entries; with no tracks the file is still complete, with
    // NumberOfEntries=0.
    if (options.format == PlaylistFormat::Pls) {
        out += "NumberOfEntries=";
        appendNumber(options.tracks, out);
        out += eol;
        out += "Version=2";
        out += eol;
    } else if (options.format == PlaylistFormat::Xspf) {
        out += "  </trackList>";
        out += eol;
        out += "</playlist>";
        out += eol;
    }
}

bool generateWorstCase(const std::string& kind, std::int64_t lines, std::string& out) {
    // A line made from its number k (from 1).
    const auto each = [&out, lines](const char* before, const char* after, bool numbered) {
        for (std::int64_t k = 1; k <= lines; ++k) {
            out += before;
            if (numbered)
                appendNumber(k, out);
            out += after;
        }
    };
    if (kind == "file") {
        out += "[playlist]\n";
        each("File", "=a\n", true);
    } else if (kind == "file-up") {
        out += "[playlist]\n";
        // The number stands twice in each line, which the helper above cannot write:
        // File12=../a12. So each path differs from the others.
        for (std::int64_t k = 1; k <= lines; ++k) {
            out += "File";
            appendNumber(k, out);
            out += "=../a";
            appendNumber(k, out);
            out += '\n';
        }
    } else if (kind == "title") {
        out += "[playlist]\n";
        each("Title", "=\n", true);
    } else if (kind == "num") {
        each("Num\n", "", false);
    } else if (kind == "ver") {
        each("Ver\n", "", false);
    } else if (kind == "length") {
        out += "[playlist]\nTitle1=a\n";
        each("Length\n", "", false);
    } else if (kind == "equals") {
        each("=\n", "", false);
    } else if (kind == "empty") {
        each("\n", "", false);
    } else if (kind == "byte") {
        each("x\n", "", false);
    } else if (kind == "value") {
        // One file value of as many bytes: every copy of it shows.
        out += "[playlist]\nFile1=";
        // Here the count is of bytes in one value, not of lines: the result has four lines
        // whatever it is.
        out.append(static_cast<std::size_t>(lines), 'a');
        out += "\nTitle1=a\n";
    } else if (kind == "many") {
        // A blank before the key, another case, zeros before the number and a
        // blank before '=': with the missing file, its repeat and no title.
        out += "[playlist]\n";
        each(" file0", " =a\n", true);
    } else {
        // An unknown kind leaves the output untouched, since text is appended only inside a
        // matched branch.
        return false;
    }
    return true;
}

}  // namespace korvelin::bench
