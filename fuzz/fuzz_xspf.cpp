// Bytes to the entries of an XSPF file: the reading must never fault or
// hang, must keep the invariants the check and the list rely on, and must
// give on threads, cut after track end tags, what one pass gives, or refuse
// the bytes with the same words. Read for the window, with the titles
// gathered for the rows to take, it must give the same entries and rows.

#include "entries_text.h"
#include "formats/entry_rows.h"
#include "formats/xspf_reader.h"
#include "rows_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korvelin;

namespace {

// Aborts on a failed condition, so the fuzzer stops at the input that broke the rule; unlike
// assert, it still works in a build with NDEBUG.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_xspf: %s\n", what);
        std::abort();
    }
}

// Called only for a reading without a fault. It asks less than a reader of line-based lists could:
// two entries may share a line, and nothing orders an entry's title against its location.
void checkInvariants(const entries::PlaylistEntries& e) {
    check(e.join.trackCount() == static_cast<std::int32_t>(e.entries.size()), "one track each");
    for (std::size_t i = 0; i < e.entries.size(); ++i) {
        const entries::Entry& entry = e.entries[i];
        // Numbers and tracks count from 1 while the index counts from 0: entries[0] must have
        // number 1 and track 1.
        check(entry.number == static_cast<std::int64_t>(i) + 1, "numbering");
        check(e.join.trackOfEntry(e, i) == static_cast<std::int32_t>(i) + 1, "track of entry");
        check(entry.title.present() && entry.title.line <= e.lines, "title line");
        // A track without a location is accepted, while the title above must be present in every
        // entry.
        check(!entry.file.present() || entry.file.line <= e.lines, "location line");
        check(e.utf8(entry.file).isValidUtf8() && e.utf8(entry.title).isValidUtf8() &&
                  e.utf8(entry.length).isValidUtf8(),
              "texts not UTF-8");
    }
    check(std::is_sorted(
              e.findings.begin(), e.findings.end(),
              [](const entries::Finding& a, const entries::Finding& b) { return a.line < b.line; }),
          "findings out of order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    formats::XspfOptions onePass;
    onePass.threads = 1;
    entries::PlaylistEntries plain;
    // An empty string means the bytes were read; anything else is the refusal, and plain is then
    // left unexamined.
    const QString fault = formats::readXspf(bytes, plain, onePass);
    QStringList rowsText;
    if (fault.isEmpty()) {
        checkInvariants(plain);
        const playlist::LoadedPlaylist rows = formats::rowsFromEntries(plain);
        check(rows.stats.track_cnt == static_cast<std::int32_t>(plain.entries.size()),
              "one row each");
        rowsText = testing::rowsText(rows);
    } else {
        check(fault.contains(QStringLiteral("в строке ")), "a fault without its line");
    }

    formats::XspfOptions threaded;
    threaded.threads = 3;
    threaded.minBytes = 0;
    entries::PlaylistEntries parts;
    // The whole text is compared, for accepted and refused bytes alike, so a refusal on threads
    // must name the same line as the one-pass reading.
    check(formats::readXspf(bytes, parts, threaded) == fault, "threads fault otherwise");
    if (fault.isEmpty()) {
        check(testing::entriesText(parts) == testing::entriesText(plain), "threads read otherwise");
        check(parts.lfEnds == plain.lfEnds && parts.crlfEnds == plain.crlfEnds &&
                  parts.crEnds == plain.crEnds && parts.encoding == plain.encoding,
              "line ends differ on threads");
    }
    // A copy of the threaded options, so dropping the findings is tried on three threads too.
    formats::XspfOptions bare = threaded;
    bare.findings = entries::ReadFindings::Dropped;
    entries::PlaylistEntries noFindings;
    check(formats::readXspf(bytes, noFindings, bare) == fault,
          "a reading without findings faults otherwise");
    if (fault.isEmpty())
        check(noFindings.findings.empty() &&
                  testing::entriesText(noFindings) == testing::entriesTextWithoutFindings(plain),
              "a reading without findings reads otherwise");
    for (const formats::XspfOptions& options : {onePass, threaded}) {
        // Both objects are moved from below, so each round needs new ones.
        formats::ListTitles titles;
        entries::PlaylistEntries read;
        check(formats::readXspf(bytes, read, options, &titles) == fault,
              "gathering titles faults otherwise");
        // Goes on instead of returning: the threaded round must still compare its fault.
        if (!fault.isEmpty())
            continue;
        // Has to come before the moves below, which give away both the titles and the entries.
        check(titles.count() == read.entries.size(), "a title for each entry");
        const formats::RowsOfEntries taken =
            formats::rowsTakingTitles(std::move(read), std::move(titles));
        check(testing::entriesText(*taken.entries) == testing::entriesText(plain) &&
                  testing::rowsText(taken.playlist) == rowsText,
              "titles taken by the rows differ");
    }
    return 0;
}
