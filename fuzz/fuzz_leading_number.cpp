// The leading-number conversion on both of its paths (UTF-8 bytes for the
// reader, UTF-16 for the QString interface), each checked against the C
// library's strtod on the same number with its blanks taken out.

#include "playlist/pls_line.h"
#include "playlist/pls_line_rules.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text, double got, double want) {
    std::fprintf(stderr, "fuzz_leading_number: %s for \"%s\": %.17g, expected %.17g\n", what,
                 text.c_str(), got, want);
    std::abort();
}

bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from 0
}

// The characters a number can be made of, blanks removed, up to the first
// other character; strtod then reads the longest number at its start. The
// filter keeps out what strtod reads and the conversion must not: "inf",
// "nan", hexadecimal.
double reference(const char* p, const char* e, std::string& text) {
    for (; p != e; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')
            text.push_back(c);
        else
            break;
    }
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* b = reinterpret_cast<const char*>(data);
    const char* e = b + size;
    const double bytes = korvelin::playlist::rules::leadingNumber(b, e);
    const QString text = QString::fromUtf8(b, static_cast<qsizetype>(size));
    const double utf16 = korvelin::playlist::leadingNumber(text);

    std::string filtered;
    const double want = reference(b, e, filtered);
    if (std::isnan(bytes))
        fail("NaN", filtered, bytes, want);
    if (!same(bytes, want))
        fail("byte path differs from strtod", filtered, bytes, want);
    if (!same(utf16, bytes))
        fail("UTF-16 path differs from the byte path", filtered, utf16, bytes);
    return 0;
}
