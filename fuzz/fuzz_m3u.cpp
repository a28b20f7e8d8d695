// Bytes to the entries of an M3U file: the reading must never fault, must
// keep the invariants the check and the list rely on, and must give on
// threads, in chunks of any size, what the plain one-pass reading gives. The
// first byte says whether the file is .m3u8 (odd) or .m3u. Read for the
// window, with the titles gathered for the rows to take, it must give the
// same entries and rows.

#include "entries_text.h"
#include "formats/entry_rows.h"
#include "formats/m3u_reader.h"
#include "playlist/worker_threads.h"
#include "rows_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korvelin;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_m3u: %s\n", what);
        std::abort();
    }
}

void checkInvariants(const entries::PlaylistEntries& e) {
    check(e.join.trackCount() == static_cast<std::int32_t>(e.entries.size()), "one track each");
    std::int64_t lastFile = 0;
    for (std::size_t i = 0; i < e.entries.size(); ++i) {
        const entries::Entry& entry = e.entries[i];
        check(entry.number == static_cast<std::int64_t>(i) + 1, "numbering");
        check(e.join.trackOfEntry(e, i) == static_cast<std::int32_t>(i) + 1, "track of entry");
        check(entry.file.line > lastFile && entry.file.line <= e.lines, "path lines");
        lastFile = entry.file.line;
        check(entry.title.present() && entry.title.line <= entry.file.line, "title line");
        check(!entry.length.present() || entry.length.line < entry.file.line, "length line");
        check(e.utf8(entry.file).isValidUtf8() && e.utf8(entry.title).isValidUtf8() &&
                  e.utf8(entry.length).isValidUtf8(),
              "texts not UTF-8");
        check(!e.utf8(entry.file).isEmpty() && e.utf8(entry.file).front() != '#', "a path");
    }
    check(std::is_sorted(
              e.findings.begin(), e.findings.end(),
              [](const entries::Finding& a, const entries::Finding& b) { return a.line < b.line; }),
          "findings out of order");
    check(e.lfEnds + e.crlfEnds + e.crEnds <= e.lines, "more ends than lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const formats::M3uText text =
        data[0] % 2 ? formats::M3uText::Utf8 : formats::M3uText::ByContent;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1,
                               static_cast<qsizetype>(size - 1));
    playlist::ReadOptions onePass;
    onePass.threads = 1;
    const entries::PlaylistEntries plain = formats::readM3u(bytes, text, onePass);
    checkInvariants(plain);
    const QStringList whole = testing::entriesText(plain);

    const playlist::LoadedPlaylist rows = formats::rowsFromEntries(plain);
    check(rows.stats.track_cnt == static_cast<std::int32_t>(plain.entries.size()), "one row each");
    const QStringList rowsText = testing::rowsText(rows);
    const auto checkTaken = [&](const playlist::ReadOptions& options, const char* what) {
        formats::ListTitles titles;
        entries::PlaylistEntries read = formats::readM3u(bytes, text, options, &titles);
        check(titles.count() == read.entries.size(), what);
        const formats::RowsOfEntries taken =
            formats::rowsTakingTitles(std::move(read), std::move(titles));
        check(testing::entriesText(*taken.entries) == whole &&
                  testing::rowsText(taken.playlist) == rowsText,
              what);
    };
    checkTaken(onePass, "titles taken by the rows differ");

    // The chunked road on threads, chunk sizes and threads from the input.
    // The threads are kept from one input to the next.
    static playlist::KeptWorkers workers(5);
    std::uint32_t state = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        state = (state ^ data[i]) * 16777619u;
    playlist::ReadOptions chunked;
    chunked.workers = &workers;
    chunked.threads = 2 + static_cast<int>(state % 4);
    chunked.chunkBytes = 1 + static_cast<std::int64_t>((state >> 8) % 97);
    chunked.minBytes = 0;
    const entries::PlaylistEntries onThreads = formats::readM3u(bytes, text, chunked);
    check(testing::entriesText(onThreads) == whole, "chunks on threads differ");
    check(onThreads.lines == plain.lines && onThreads.lfEnds == plain.lfEnds &&
              onThreads.crlfEnds == plain.crlfEnds && onThreads.crEnds == plain.crEnds &&
              onThreads.encoding == plain.encoding,
          "lines or ends differ on threads");
    checkTaken(chunked, "titles taken by the rows differ on threads");
    const entries::PlaylistEntries bare =
        formats::readM3u(bytes, text, chunked, nullptr, entries::ReadFindings::Dropped);
    check(bare.findings.empty() &&
              testing::entriesText(bare) == testing::entriesTextWithoutFindings(plain),
          "a reading without findings reads otherwise");
    return 0;
}
