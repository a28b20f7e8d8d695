/*
 * Assembles each line from a key, a value and a line end picked out of fixed tables. Every pick
 * goes through one generator state, so the text depends on the seed and on the order of all
 * earlier calls; a second call to lines continues the sequence. Adding, removing or reordering
 * picks or table entries changes what a seed yields.
 */
#pragma once

// Random playlist text: the known keys among other lines, values with Latin,
// Cyrillic, '=', blanks and numbers of every form, lines of every length and
// every kind of line end. One seed gives one text, so a failure repeats.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace korvelin::testing {

class PlaylistSoup {
  public:
    explicit PlaylistSoup(quint64 seed) : state_(seed) {}

    QByteArray lines(int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            // Key and value are joined with nothing between, so a key without '=' runs into its
            // value: "Len" and "245" give "Len245".
            static const char* const keys[] = {"Title",
                                               "Title1=",
                                               "Title22=",
                                               "Length1=",
                                               "Length=",
                                               "Len",
                                               "NumberOfEntries=",
                                               "Num",
                                               "Version=",
                                               "Ver",
                                               "PlaylistName=",
                                               "Play",
                                               "File1=D:\\music\\",
                                               "[playlist]",
                                               "title1=",
                                               ""};
            out += keys[below(std::size(keys))];
            // A third of the lines get a number whatever their key, so titles can be numeric and
            // lengths can be words. A quarter of the rest, a sixth of all, may run to 40 pieces.
            if (below(3) == 0)
                out += number();
            else
                out += words(below(4) == 0 ? 40 : 6);
            // "\n" is listed twice to double its share. "\n\n" adds an empty line, so the text can
            // hold more lines than count.
            static const char* const ends[] = {"\n", "\n", "\r\n", "\r", "\n\n", "\r\r\n"};
            out += ends[below(std::size(ends))];
        }
        return out;
    }

    // Returns 0 to n - 1; n must not be zero. The state wraps modulo 2^64, and the shift drops its
    // low bits, which repeat with short periods. With seed 0 the first shifted value is 167951807,
    // which modulo the 16 keys is 15, the empty key.
    std::uint32_t below(std::size_t n) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((state_ >> 33) % n);
    }

  private:
    QByteArray number() {
        static const char* const forms[] = {"245",
                                            "-1",
                                            "187.25",
                                            "0.5",
                                            "2.5",
                                            " 1 2",
                                            "1e3",
                                            "1.5E-2",
                                            "+7",
                                            "-0",
                                            ".5",
                                            "5.",
                                            "007",
                                            "12abc",
                                            "123456789012345",
                                            "1234567890123456",
                                            "99.999999",
                                            "3:45",
                                            "1e999",
                                            "",
                                            "4294967296",
                                            "2147483647.5"};
        return forms[below(std::size(forms))];
    }

    QByteArray words(int most) {
        static const char* const parts[] = {
            "Love", " ", "Ночь", "=", "Ёж", "a", "  ", "\t", "Группа крови", "№", "—", "x=y", "Ω"};
        QByteArray out;
        // The + 1 makes most itself reachable, and zero gives an empty value. It counts pieces,
        // not bytes: the longest takes 23 bytes in UTF-8, so 40 pieces reach at most 920.
        for (int n = static_cast<int>(below(static_cast<std::size_t>(most) + 1)); n > 0; --n)
            out += parts[below(std::size(parts))];
        return out;
    }

    quint64 state_;
};

}  // namespace korvelin::testing
