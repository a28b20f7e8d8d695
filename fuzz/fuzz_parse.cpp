// Bytes to a loaded playlist: the whole parse must never fault, must satisfy
// the invariants the window relies on, and must not depend on how the bytes
// are cut into pieces (the file reader feeds 4 MiB at a time).

#include "playlist/loaded_playlist.h"
#include "playlist/playlist_reader.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korvelin;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_parse: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

// Everything a load shows, through the same accessors the list model uses.
QStringList describe(const LoadedPlaylist& p) {
    check(p.rows != nullptr, "no rows");
    const PlaylistRows& rows = *p.rows;
    const TrackNames& tracks = rows.tracks();
    check(p.lastRow == static_cast<std::int64_t>(rows.rowCount()) - 1, "lastRow");
    check(p.stats.trackCnt == tracks.count(), "trackCnt differs from the titles");
    check(p.stats.minLen >= 0 && p.stats.minLen <= p.stats.maxLen, "min/max");
    check(p.stats.totalLen >= p.stats.maxLen, "total below the maximum");
    if (p.visibleRow >= 0)
        check(rows.row(static_cast<std::size_t>(p.visibleRow)).kind == RowKind::Version,
              "visible row is not a version row");

    QStringList out;
    out << QString::number(p.stats.totalLen) + QLatin1Char(' ') + QString::number(p.stats.minLen) +
               QLatin1Char(' ') + QString::number(p.stats.maxLen) + QLatin1Char(' ') +
               QString::number(p.visibleRow);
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
        check(rows.row(row).kind == RowKind::Track && rows.row(row).number == k,
              "track row is not the track's");
        check(tracks.titleUtf8(k).isValidUtf8(), "title not UTF-8");
        check(tracks.title(k) == rows.subItem(row, 1), "title differs from its cell");
    }
    return out;
}

// Reads the bytes as the file reader does, in pieces of the sizes next() gives.
template <typename Next>
LoadedPlaylist parseInPieces(QByteArrayView bytes, Next next) {
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1251}) {
        PlaylistReader reader(encoding);
        bool ok = true;
        for (qsizetype i = 0; ok && i < bytes.size();) {
            const qsizetype n = qMin<qsizetype>(next(), bytes.size() - i);
            ok = reader.feed(bytes.sliced(i, n));
            i += n;
        }
        if (ok && reader.finish())
            return reader.take();
        check(encoding == TextEncoding::Utf8, "Windows-1251 refused bytes");
    }
    fail("not reached");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList whole = describe(parsePlaylist(bytes));

    check(describe(parseInPieces(bytes, [] { return 1; })) == whole, "byte pieces differ");

    // Piece sizes from the input itself, so the fuzzer explores the cuts too.
    std::uint32_t state = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        state = (state ^ data[i]) * 16777619u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<qsizetype>(state % 67) + 1;
    };
    check(describe(parseInPieces(bytes, next)) == whole, "random pieces differ");
    return 0;
}
