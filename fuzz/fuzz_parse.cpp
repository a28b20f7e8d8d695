// Bytes to a loaded playlist: the whole parse must never fault, must satisfy
// the invariants the window relies on, must give what the plain line-by-line
// reference gives, and must not depend on how the bytes are cut into pieces
// (the file reader feeds 4 MiB at a time).

#include "playlist/chunked_read.h"
#include "playlist/loaded_playlist.h"
#include "playlist/playlist_builder.h"
#include "playlist/playlist_reader.h"
#include "playlist/worker_threads.h"
#include "reference_playlist.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korvelin;
using namespace korvelin::playlist;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_parse: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

void checkAgainst(const ReferenceLoad& reference, const LoadedPlaylist& p, const char* how) {
    const QString difference = differenceFromReference(p, reference);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "fuzz_parse: %s: %s\n", how, qPrintable(difference));
        std::abort();
    }
}

// Everything a load shows, through the same accessors the list model uses.
QStringList describe(const LoadedPlaylist& p) {
    check(p.rows != nullptr, "no rows");
    const PlaylistRows& rows = *p.rows;
    const TrackNames& tracks = rows.tracks();
    check(p.lastRow == static_cast<std::int64_t>(rows.rowCount()) - 1, "lastRow");
    check(p.stats.track_cnt == tracks.count(), "track_cnt differs from the titles");
    check(p.stats.min_len >= 0 && p.stats.min_len <= p.stats.max_len, "min/max");
    check(p.stats.total_len >= p.stats.max_len, "total below the maximum");
    if (p.visibleRow >= 0)
        check(rows.row(static_cast<std::size_t>(p.visibleRow)).kind() == RowKind::Version,
              "visible row is not a version row");

    QStringList out;
    out << QString::number(p.stats.total_len) + QLatin1Char(' ') +
               QString::number(p.stats.min_len) + QLatin1Char(' ') +
               QString::number(p.stats.max_len) + QLatin1Char(' ') + QString::number(p.visibleRow);
    out << (p.caption ? QStringLiteral("caption:") + *p.caption : QStringLiteral("no caption"));
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        QString line = (rows.bold(i) ? QStringLiteral("*") : QString()) + rows.text(i);
        const std::uint32_t n = rows.subItemCount(i);
        for (std::uint32_t s = 1; s <= n; ++s) {
            const QString full = rows.subItem(i, s);
            // The list's text is the whole one, or a cut prefix and an ellipsis.
            const QString shown = rows.shownSubItem(i, s);
            check(shown == full || (shown.endsWith(QChar(0x2026)) && shown.size() <= full.size() &&
                                    full.startsWith(shown.chopped(1))),
                  "shown text is not the text");
            line += QLatin1Char('|') + full;
        }
        check(rows.subItem(i, n + 1).isNull() && rows.subItem(i, 0).isNull(),
              "sub-item out of range");
        out << line;
    }

    const auto& starts = tracks.starts();
    check(starts.size() == static_cast<std::size_t>(tracks.count()) + 1, "title starts");
    check(starts.back() == static_cast<std::uint32_t>(tracks.pool().size()), "title pool end");
    for (std::int32_t k = 1; k <= tracks.count(); ++k) {
        const std::uint32_t row = tracks.row(k);
        check(row < rows.rowCount(), "track row out of range");
        check(rows.row(row).kind() == RowKind::Track && rows.row(row).number == k,
              "track row is not the track's");
        check(tracks.titleUtf8(k).isValidUtf8(), "title not UTF-8");
        check(tracks.title(k) == rows.subItem(row, 1), "title differs from its cell");
    }
    return out;
}

// Reads the bytes as the file reader does, in pieces: next(at) gives the size
// of the piece that starts at byte at.
template <typename Next>
LoadedPlaylist parseInPieces(QByteArrayView bytes, Next next) {
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1251}) {
        PlaylistLoader loader;
        loader.start(encoding, bytes.size());
        LineCutter cutter(encoding, loader);
        bool ok = true;
        for (qsizetype i = 0; ok && i < bytes.size();) {
            const qsizetype n =
                qBound<qsizetype>(1, static_cast<qsizetype>(next(i)), bytes.size() - i);
            ok = cutter.feed(bytes.sliced(i, n));
            i += n;
        }
        if (ok && cutter.finish()) {
            loader.finish();
            return loader.take();
        }
        check(encoding == TextEncoding::Utf8, "Windows-1251 refused bytes");
    }
    fail("not reached");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ReferenceLoad reference = referenceLoad(bytes);
    const LoadedPlaylist parsed = parsePlaylist(bytes);
    const QStringList whole = describe(parsed);
    checkAgainst(reference, parsed, "whole");

    const auto inPieces = [&](auto next, const char* how) {
        const LoadedPlaylist p = parseInPieces(bytes, next);
        checkAgainst(reference, p, how);
        check(describe(p) == whole, how);
    };
    inPieces([](qsizetype) { return 1; }, "byte pieces");

    // Piece sizes from the input itself, so the fuzzer explores the cuts too.
    std::uint32_t state = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        state = (state ^ data[i]) * 16777619u;
    inPieces(
        [&state](qsizetype) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<qsizetype>(state % 67) + 1;
        },
        "random pieces");

    // A cut after every byte equal to the first one: a mutation there moves
    // every cut, and a CR, an LF or a lead byte of a character puts a cut
    // between the two bytes of a line end or inside a character.
    if (size > 0) {
        const char mark = bytes[0];
        inPieces(
            [&](qsizetype at) {
                const qsizetype end = bytes.sliced(at).indexOf(mark);
                return end < 0 ? bytes.size() - at : end + 1;
            },
            "pieces after the first byte");
    }

    // The chunked road on threads, with chunk sizes and threads from the input.
    // The threads are kept from one input to the next: starting them took
    // most of the time of an input.
    static KeptWorkers workers(5);
    ReadOptions chunked;
    chunked.workers = &workers;
    chunked.threads = 2 + static_cast<int>(state % 4);
    chunked.chunkBytes = 1 + static_cast<std::int64_t>((state >> 8) % 97);
    chunked.minBytes = 0;
    const LoadedPlaylist onThreads = parsePlaylist(bytes, chunked);
    checkAgainst(reference, onThreads, "chunks on threads");
    check(describe(onThreads) == whole, "chunks on threads");
    return 0;
}
