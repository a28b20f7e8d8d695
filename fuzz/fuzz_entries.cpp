// Bytes to entries, and the entries checked: neither may fault or hang, the
// entries and the findings must keep the order and the bounds the report
// window relies on, and the reading must not depend on how the bytes are cut
// into pieces. The check stats the paths only, relative ones under a folder
// that does not exist.

#include "app/shell_output.h"
#include "entries/findings_csv.h"
#include "entries/location.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "piece_source.h"
#include "playlist/line_reading.h"
#include "playlist/playlist_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace korvelin;
using namespace korvelin::entries;

namespace {

// Aborts instead of returning an error, because a libFuzzer target reports a broken rule by
// crashing; the input is then kept as a failing case.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_entries: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

using testing::PieceSource;

template <typename List>
bool findingsInOrder(const List& findings) {
    // Findings with equal lines may follow each other; only a step back in lineOrder fails.
    return std::is_sorted(findings.begin(), findings.end(), lineOrder);
}

void checkValue(const PlaylistEntries& e, const EntryValue& v) {
    // Tested before the early return, so it holds for an absent value and for one kept in the list
    // as well.
    check(v.line <= e.lines, "value line out of range");
    if (!v.present() || v.inList())
        return;
    // The mask leaves the place in the pool without the other bits of the field. Places start at
    // 1, and the range is tested before the bytes are asked for.
    const std::uint32_t at = v.text & EntryValue::kMaxPlace;
    check(at >= 1 && at <= e.texts.byteSize(), "value outside the pool");
    const QByteArrayView bytes = e.utf8(v);
    check(bytes.data() + bytes.size() <= e.texts.data() + e.texts.byteSize(),
          "value outside the pool");
}

void checkEntries(const PlaylistEntries& e) {
    // The last line may lack an end, so the ends number as many as the lines or one fewer: "a\nb"
    // has two lines and one end.
    check(e.lfEnds + e.crlfEnds + e.crEnds >= e.lines - 1 &&
              e.lfEnds + e.crlfEnds + e.crEnds <= e.lines,
          "line ends and lines disagree");
    // Starting at 0 with a strict comparison demands that the first number is at least 1 and that
    // no number comes twice.
    std::int64_t previous = 0;
    for (const Entry& entry : e.entries) {
        check(entry.number > previous, "entries not in ascending number order");
        previous = entry.number;
        check(entry.file.present() || entry.title.present() || entry.length.present(),
              "an entry of no line");
        for (const EntryValue* v : {&entry.file, &entry.title, &entry.length})
            checkValue(e, *v);
    }
    for (const EntryValue* v : {&e.numberOfEntries, &e.version, &e.playlistName})
        checkValue(e, *v);
    check(findingsInOrder(e.findings), "reading's findings out of line order");
    for (const Finding& f : e.findings) {
        check(f.line >= 1 && f.line <= std::max<std::int64_t>(e.lines, 1), "finding line");
        // Added in 64 bits, so that a large offset and size cannot wrap round to a sum that seems
        // to fit.
        check(f.detail.offset + std::uint64_t{f.detail.size} <= e.texts.byteSize(),
              "detail outside the pool");
        // Entry 0 stands for no entry: an unrecognised line must have it, and other kinds may.
        check(f.kind == FindingKind::UnrecognisedLine ? f.entry == 0 : f.entry >= 0,
              "unrecognised line of an entry");
    }
}

bool sameJoin(const PlaylistEntries& a, const PlaylistEntries& b) {
    if (a.join.trackCount() != b.join.trackCount())
        return false;
    // sameEntries has compared the entry counts before it calls this, so the double bound drops no
    // entry there.
    for (std::size_t i = 0; i < a.entries.size() && i < b.entries.size(); ++i) {
        if (a.join.trackOfEntry(a, i) != b.join.trackOfEntry(b, i))
            return false;
    }
    return true;
}

bool sameEntries(const PlaylistEntries& a, const PlaylistEntries& b) {
    // The sizes are compared first, since the loops below walk both sides with one index or one
    // end test.
    if (a.entries.size() != b.entries.size() || a.findings.size() != b.findings.size() ||
        a.lines != b.lines || a.encoding != b.encoding || !sameJoin(a, b) || a.lfEnds != b.lfEnds ||
        a.crlfEnds != b.crlfEnds || a.crEnds != b.crEnds)
        return false;
    for (const auto value : {&PlaylistEntries::numberOfEntries, &PlaylistEntries::version,
                             &PlaylistEntries::playlistName}) {
        // Compares the line and the text, not the place in the pool, so two readings may lay out
        // their pools differently and still be the same.
        if ((a.*value).line != (b.*value).line || a.utf8(a.*value) != b.utf8(b.*value))
            return false;
    }
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const Entry& x = a.entries[i];
        const Entry& y = b.entries[i];
        if (x.number != y.number || x.file.line != y.file.line || x.title.line != y.title.line ||
            x.length.line != y.length.line || a.utf8(x.file) != b.utf8(y.file) ||
            a.utf8(x.title) != b.utf8(y.title) || a.utf8(x.length) != b.utf8(y.length))
            return false;
    }
    // Only the first list's end is tested; the second iterator stays in range because the sizes
    // were found equal above.
    for (auto i = a.findings.begin(), j = b.findings.begin(); i != a.findings.end(); ++i, ++j) {
        const Finding& x = *i;
        const Finding& y = *j;
        if (x.line != y.line || x.entry != y.entry || x.kind != y.kind ||
            a.texts.utf8(x.detail) != b.texts.utf8(y.detail))
            return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns A to F into a to f, so both cases take one path: 'B' becomes 'b' and
    // gives 11.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// %XX decoded where it is one, any other byte as it is.
QByteArray decoded(QByteArrayView w) {
    QByteArray out;
    for (qsizetype i = 0; i < w.size(); ++i) {
        // An escape cut short at the end, such as "%4", is copied as it is. What was decoded is
        // not looked at again, so "%2541" gives "%41" and not "A".
        if (w[i] == '%' && i + 2 < w.size() && hexValue(w[i + 1]) >= 0 && hexValue(w[i + 2]) >= 0) {
            out.append(static_cast<char>(hexValue(w[i + 1]) * 16 + hexValue(w[i + 2])));
            i += 2;
        } else {
            out.append(w[i]);
        }
    }
    return out;
}

// A URI of RFC 3986's characters only, every '%' an escape.
bool onlyUriCharacters(QByteArrayView uri) {
    static constexpr QByteArrayView kAllowed(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=");
    for (qsizetype i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%') {
            // '%' is not among the allowed characters, so it passes only with two hex digits
            // behind it.
            if (i + 2 >= uri.size() || hexValue(uri[i + 1]) < 0 || hexValue(uri[i + 2]) < 0)
                return false;
        } else if (!kAllowed.contains(uri[i])) {
            return false;
        }
    }
    return true;
}

// Every place as a URI: never empty, and its escapes give back the local
// path's bytes, or an address's own bytes (their escapes decoded too).
void checkUri(QByteArrayView written, QByteArrayView folder, LocationKind kind,
              const QByteArray& path) {
    const QByteArray uri = locationUri(written, folder);
    check(!uri.isEmpty(), "empty location");
    check(onlyUriCharacters(uri), "location not a URI");
    if (kind == LocationKind::Local)
        check(uri.startsWith("file://") && decoded(uri.sliced(7)) == path,
              "location is another file");
    else if (kind == LocationKind::Address)
        check(decoded(uri) == decoded(written), "location is another address");
}

// The public QString form says what the UTF-8 form the check uses says.
void checkLocations(const PlaylistEntries& e, const QString& folder) {
    if (e.encoding != playlist::TextEncoding::Utf8)
        return;
    const QByteArray folderBytes = folder.toUtf8();
    for (const Entry& entry : e.entries) {
        const QByteArrayView written = e.utf8(entry.file);
        QByteArray path;
        bool relative = false;
        const LocationKind kind = locateUtf8(written, folderBytes, path, relative);
        // An entry may have no file value, and then there is no place to write as a URI; the two
        // ways of locating it are still compared.
        if (!written.isEmpty())
            checkUri(written, folderBytes, kind, path);
        const Location location = locate(e.text(entry.file), folder);
        check(location.kind == kind && location.relative == relative, "two locations differ");
        if (kind == LocationKind::Local) {
            check(path.startsWith('/'), "local path not absolute");
            // ".." stays only after a step the file system cannot go through.
            check(!path.contains("/./") && !path.contains("//"), "local path not clean");
            // A path that is not valid UTF-8 has no exact QString, since fromUtf8 puts replacement
            // characters in, so the texts are compared only where the conversion loses nothing.
            if (QByteArrayView(path).isValidUtf8())
                check(location.path == QString::fromUtf8(path), "two paths differ");
        }
    }
}

// A field as the shell prints it is UTF-8 with no control character in it.
void checkShown(QByteArrayView field) {
    QByteArray shown;
    app::appendVisible(shown, field);
    check(QByteArrayView(shown).isValidUtf8(), "shown field not UTF-8");
    const QString text = QString::fromUtf8(shown);
    // Other_Control takes in the C0 and C1 controls and DEL, so line ends and tabs must not come
    // through raw either.
    for (const QChar c : text)
        check(c.category() != QChar::Other_Control, "control character shown raw");
    // The other direction: a valid field with no control character must come out byte for byte, so
    // that ordinary text is not escaped without need. An invalid field has to change, and just the
    // tests above apply to it.
    if (field.isValidUtf8()) {
        bool plain = true;
        for (const QChar c : QString::fromUtf8(field))
            plain = plain && c.category() != QChar::Other_Control;
        check(!plain || shown == field, "a plain field changed");
    }
}

// The entries read beside the list in one reading, as a load reads them: the
// titles the list takes come from its rows.
PlaylistEntries readBesideList(QByteArrayView bytes, const playlist::ReadOptions& options) {
    EntriesReading reading(EntriesReading::BesideList{});
    playlist::MemorySource source(bytes);
    playlist::LoadedPlaylist list;
    // The same pass fills the list and feeds the entries' consumer, so take() below has to wait
    // until it has ended.
    check(playlist::readPlaylist(source, list, options, &reading.consumer()) == 0,
          "reading beside the list failed");
    PlaylistEntries entries = reading.take();
    // Titles left in the list have no bytes in the entries' own pool. The rows are joined on here,
    // before sameEntries asks for the text of those titles.
    entries.listTitles = list.rows;
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // This plain reading is the reference that the four others below are compared with.
    const PlaylistEntries entries = readEntries(bytes);
    checkEntries(entries);

    // Pieces of 1 to 7 bytes, chosen by the input's size alone so that a failing input fails
    // again: 20 bytes give pieces of 20 % 7 + 1 = 7.
    PieceSource source(bytes, 1 + static_cast<qsizetype>(size % 7));
    PlaylistEntries pieces;
    check(readEntries(source, pieces) == 0, "reading pieces failed");
    check(sameEntries(entries, pieces), "reading depends on the pieces");
    // The chunked road, in chunks small enough to cut most lines.
    playlist::ReadOptions chunks;
    // Two or three threads and chunks of 1 to 13 bytes: an input of 20 bytes is read by 2 threads
    // in chunks of 8. The minimum of 0 keeps small inputs from being held back from the chunks.
    chunks.threads = 2 + static_cast<int>(size % 2);
    chunks.chunkBytes = 1 + static_cast<std::int64_t>(size % 13);
    chunks.minBytes = 0;
    check(sameEntries(entries, readEntries(bytes, chunks)), "reading depends on the chunks");
    // Once with the default options and once in chunks, since the list and the entries have to
    // agree on both roads.
    check(sameEntries(entries, readBesideList(bytes, {})), "reading beside the list differs");
    check(sameEntries(entries, readBesideList(bytes, chunks)),
          "reading beside the list differs in chunks");

    const QString folder = QStringLiteral("/nonexistent-korvelin-fuzz/list");
    checkLocations(entries, folder);
    CheckOptions options;
    options.threads = 2;
    // An empty result means that the check was stopped. Nothing here asks for that, so it counts
    // as a failure and is tested before the dereference.
    const std::optional<CheckResult> result = checkPlaylist(entries, folder, options);
    check(result.has_value(), "check stopped with nothing to stop it");
    const CheckResult& r = *result;
    check(r.entries == static_cast<std::int64_t>(entries.entries.size()), "entry count");
    // At most, not exactly: an entry with only a title or a length names no place to count.
    check(r.filesPresent + r.filesMissing + r.addresses + r.otherSystem <= r.entries,
          "more places than entries");
    check(r.repeats <= r.filesPresent + r.filesMissing + r.addresses, "more repeats than paths");
    check(r.findings.size() >= entries.findings.size(), "reading's findings lost");
    check(findingsInOrder(r.findings), "findings out of line order");
    for (const Finding& f : r.findings) {
        // The details are looked up in the result's own pool, not in the one the entries were read
        // into.
        check(f.detail.offset + std::uint64_t{f.detail.size} <= r.texts.byteSize(),
              "detail outside the pool");
        checkShown(r.texts.utf8(f.detail));
    }
    // The raw input is shown as well, for bytes that no finding quotes. The cap bounds the work on
    // large inputs and may split a character, which checkShown takes as a field that is not valid
    // UTF-8.
    checkShown(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    const QByteArray csv = findingsCsv(r);
    check(csv.startsWith("\xEF\xBB\xBF"), "CSV without its mark");
    // The summary has ten lines whatever the input, so a line added to it or left out on some
    // input fails here.
    check(summaryLines(r).size() == 10, "summary lines");
    // The stored total must equal a fresh count over the findings, so a kind newly taken into
    // readsDifferently has to reach that total too.
    check(r.readDifferently ==
              std::count_if(r.findings.begin(), r.findings.end(),
                            [](const Finding& f) { return readsDifferently(f.kind); }),
          "other players' findings miscounted");
    // Once a file, each: the mark, the encoding, the order, the titles, the
    // lines before the header.
    for (const FindingKind once :
         {FindingKind::ByteOrderMark, FindingKind::Windows1251, FindingKind::EntriesOutOfOrder,
          FindingKind::TitlesApart, FindingKind::LinesBeforeHeader, FindingKind::BlankBeforeHeader})
        check(std::count_if(r.findings.begin(), r.findings.end(),
                            [once](const Finding& f) { return f.kind == once; }) <= 1,
              "a finding of the file given twice");
    return 0;
}
