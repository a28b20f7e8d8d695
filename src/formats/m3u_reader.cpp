#include "m3u_reader.h"

#include "entries/length_rules.h"
#include "entry_rows.h"
#include "playlist/blanks.h"
#include "playlist/playlist_data.h"
#include "playlist/playlist_file.h"
#include "playlist/processors.h"
#include "playlist/utf8_check.h"
#include "playlist/windows1251.h"
#include "reader_support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace korvelin::formats {

using entries::Entry;
using entries::EntryValue;
using entries::Finding;
using entries::FindingKind;
using entries::PlaylistEntries;
using entries::TextRef;
using playlist::LineEnd;
using playlist::TextEncoding;

using playlist::isBlank;
using playlist::trimmed;

namespace {

// Whether [b, e) begins with prefix (upper-case ASCII) in any letter case.
bool startsWithTag(const char* b, const char* e, std::string_view prefix) {
    if (static_cast<std::size_t>(e - b) < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

constexpr std::string_view kExtinf = "#EXTINF:";
constexpr std::string_view kPlaylist = "#PLAYLIST:";

// An #EXTINF line, kept until the path it describes.
struct Extinf {
    std::int64_t line = 0;
    TextRef length;
    bool hasLength = false;
    bool lengthPlain = true;  // "-1" or seconds; its bytes may be another thread's to copy
    TextRef title;            // empty when the line gives none
};

// What the lines before give the next path: nothing, an #EXTINF, or, at the
// start of a chunk, whatever the chunks before leave open.
enum class Open : std::uint8_t { Nothing, Extinf, Unknown };

// Where the titles go when they are gathered for the list (ListTitles):
// the #EXTINF's title waits at the end of titles from pendingAt on until a
// path takes it or it is dropped.
struct Gathered {
    ListTitles titles;
    std::size_t pendingAt = 0;
};

// Gives an entry its title and length from its #EXTINF, or none, and notes
// what is wrong with them at the path's line, into findings unless none are
// kept. When titles are gathered, the #EXTINF's title is the one waiting
// there, and the entry's is closed there.
void describe(entries::PackedFindings* findings, Entry& entry, const Extinf* extinf,
              const PathIn& path, Gathered* gathered, std::size_t index) {
    const std::int64_t at = entry.file.line;
    entry.length = {};
    if (extinf && extinf->hasLength) {
        entry.length = {extinf->length, extinf->line};
        if (!extinf->lengthPlain && findings)
            findings->push_back({at, entry.number, FindingKind::LengthNotNumber, extinf->length});
    }
    if (giveTitle(entry, extinf ? &extinf->title : nullptr, extinf ? extinf->line : 0, path, at,
                  gathered ? &gathered->titles : nullptr, index) &&
        extinf && findings)
        findings->push_back({at, entry.number, FindingKind::NoTitle, TextRef{}});
}

void noteOrphan(entries::PackedFindings* findings, std::int64_t line) {
    if (findings)
        findings->push_back({line, 0, FindingKind::ExtinfWithoutPath, TextRef{}});
}

// The lines of the whole file, or of one chunk of it: then the entries and
// lines are numbered from 1 within the chunk, to be moved by place().
class M3uScan final : public playlist::LinePart {
  public:
    M3uScan(TextEncoding seam, M3uText text, bool part, bool gather, entries::ReadFindings findings)
        : seam_(seam),
          text_(text),
          part_(part),
          keepFindings_(findings == entries::ReadFindings::Kept) {
        if (gather)
            gathered.emplace();
        clear();
    }

    TextEncoding seam() const { return seam_; }
    // Where what the reading finds goes: none when it keeps none.
    entries::PackedFindings* findings() { return keepFindings_ ? &out.findings : nullptr; }

    void clear() override {
        // A part is reused for chunk after chunk: its storage is kept.
        std::vector<Entry> entries = std::move(out.entries);
        entries::TextPool texts = std::move(out.texts);
        entries.clear();
        texts.clear();
        out = PlaylistEntries();
        out.entries = std::move(entries);
        out.texts = std::move(texts);
        out.encoding = text_ == M3uText::Utf8 ? TextEncoding::Utf8 : seam_;
        open = part_ ? Open::Unknown : Open::Nothing;
        pending = {};
        firstTakesBefore = false;
        orphansBefore = false;
        if (gathered) {
            gathered->titles.clear();
            gathered->pendingAt = 0;
        }
    }

    void addLine(const char* b, const char* e, LineEnd lineEnd) override {
        const std::int64_t line = ++out.lines;
        out.countEnd(lineEnd);
        // A byte-order mark is skipped at the start of any line, not only the
        // first, so that a chunk need not know where it is in the file.
        if (out.encoding == TextEncoding::Utf8 && e - b >= 3 &&
            std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
            b += 3;
        std::tie(b, e) = trimmed(b, e);
        if (b == e)
            return;
        if (*b == '#') {
            if (startsWithTag(b, e, kExtinf))
                takeExtinf(line, b + kExtinf.size(), e);
            else if (startsWithTag(b, e, kPlaylist))
                out.playlistName = {text(trimmed(b + kPlaylist.size(), e)), line};
            return;
        }
        Entry& entry = out.entries.emplace_back();
        entry.number = static_cast<std::int64_t>(out.entries.size());
        entry.file = {text({b, e}), line};
        if (open == Open::Unknown) {
            // Its title and length are the chunks before's to give, when the
            // part is placed.
            firstTakesBefore = true;
            open = Open::Nothing;
            return;
        }
        describe(findings(), entry, open == Open::Extinf ? &pending : nullptr, {out, entry.file},
                 gathered ? &*gathered : nullptr, out.entries.size() - 1);
        open = Open::Nothing;
    }

    // An #EXTINF that no path takes: noted, and its title no longer waits.
    void dropPending() {
        noteOrphan(findings(), pending.line);
        if (gathered)
            gathered->titles.cutTo(gathered->pendingAt);
    }

    PlaylistEntries out;
    std::optional<Gathered> gathered;
    Open open = Open::Nothing;
    Extinf pending;
    // In a chunk: its first path takes the #EXTINF the chunks before leave
    // open, or its first #EXTINF leaves that one without a path.
    bool firstTakesBefore = false;
    bool orphansBefore = false;

  private:
    TextRef text(std::pair<const char*, const char*> bytes) {
        const QByteArrayView v(bytes.first, bytes.second - bytes.first);
        if (out.encoding == TextEncoding::Windows1251)
            return out.texts.addValueWindows1251(v);
        // UTF-8 by the extension, read by the seam as Windows-1251 because
        // some bytes are not: those are shown replaced. A second byte-order
        // mark is a character of the path, not one to drop.
        if (seam_ == TextEncoding::Windows1251 && !playlist::isValidUtf8(v))
            return out.texts.addValue(playlist::textFromUtf8(v));
        return out.texts.addValue(v);
    }

    // "#EXTINF:" then the length, attributes of some writers, a comma and
    // the title; a comma inside double quotes belongs to an attribute.
    void takeExtinf(std::int64_t line, const char* b, const char* e) {
        if (open == Open::Extinf)
            dropPending();
        else if (open == Open::Unknown)
            orphansBefore = true;
        open = Open::Extinf;
        const char* comma = nullptr;
        bool quoted = false;
        for (const char* p = b; p != e && !comma; ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (*p == ',' && !quoted)
                comma = p;
        }
        if (!comma)
            comma = static_cast<const char*>(std::memchr(b, ',', static_cast<std::size_t>(e - b)));
        auto [lb, le] = trimmed(b, comma ? comma : e);
        le = std::find_if(lb, le, isBlank);  // the attributes after the number
        pending = {};
        pending.line = line;
        pending.hasLength = lb != le;
        if (pending.hasLength) {
            pending.length = text({lb, le});
            const QByteArrayView length = out.texts.utf8(pending.length);
            pending.lengthPlain = length == "-1" || entries::plainSeconds(length);
        }
        if (!gathered) {
            if (comma)
                pending.title = text(trimmed(comma + 1, e));
            return;
        }
        gathered->pendingAt = gathered->titles.bytes();
        if (comma)
            gatherTitle(trimmed(comma + 1, e));
        pending.title = {
            0, static_cast<std::uint32_t>(gathered->titles.bytes() - gathered->pendingAt)};
    }

    // A title as text() keeps it, at the end of the gathered titles.
    void gatherTitle(std::pair<const char*, const char*> bytes) {
        ListTitles& titles = gathered->titles;
        const QByteArrayView v(bytes.first, bytes.second - bytes.first);
        if (out.encoding == TextEncoding::Windows1251) {
            // Each byte takes at most three in UTF-8, and the writer stores up
            // to three bytes beyond the end.
            const std::size_t at = titles.bytes();
            char* room = titles.extend(3 * static_cast<std::size_t>(v.size()) + 3);
            const char* end = playlist::writeWindows1251AsUtf8(bytes.first, bytes.second, room);
            titles.cutTo(at + static_cast<std::size_t>(end - room));
        } else if (seam_ == TextEncoding::Windows1251 && !playlist::isValidUtf8(v)) {
            titles.append(QByteArrayView(playlist::textFromUtf8(v).toUtf8()));
        } else {
            titles.append(v);
        }
    }

    TextEncoding seam_;
    M3uText text_;
    bool part_;
    bool keepFindings_;
};

class M3uReader final : public playlist::LineConsumer {
  public:
    M3uReader(M3uText text, bool gather, entries::ReadFindings findings)
        : text_(text), gather_(gather), findings_(findings) {}

    void start(TextEncoding encoding, std::int64_t expectedBytes) override {
        whole_.emplace(encoding, text_, false, gather_, findings_);
        const std::int64_t bytes = std::min(expectedBytes, playlist::kMaxPlaylistFileBytes);
        whole_->out.texts.reserve(static_cast<std::size_t>(bytes));
        // An entry takes a hundred bytes of a usual file (a path and an #EXTINF
        // line); untouched room costs nothing, and the vector grows past it.
        whole_->out.entries.reserve(static_cast<std::size_t>(bytes / 64));
        if (gather_) {
            whole_->gathered->titles.pool.reserve(static_cast<std::size_t>(bytes));
            whole_->gathered->titles.starts.reserve(static_cast<std::size_t>(bytes / 64));
        }
    }
    void addLine(const char* begin, const char* end, LineEnd lineEnd) override {
        whole_->addLine(begin, end, lineEnd);
    }
    void finish() override {
        if (whole_->open == Open::Extinf)
            whole_->dropPending();
        finishEntries(whole_->out);
    }

    std::unique_ptr<playlist::LinePart> newPart() override {
        return std::make_unique<M3uScan>(whole_->seam(), text_, true, gather_, findings_);
    }

    // Storage that the steps write into grows only here, while none runs.
    bool hasRoomFor(const playlist::LinePart& p) const override {
        const auto& part = static_cast<const M3uScan&>(p);
        const PlaylistEntries& to = whole_->out;
        if (to.texts.room() < part.out.texts.byteSize() ||
            to.entries.capacity() - to.entries.size() < part.out.entries.size())
            return false;
        if (!gather_)
            return true;
        const ListTitles& titles = whole_->gathered->titles;
        return titles.pool.capacity() - titles.bytes() >= titleRoom(part) &&
               titles.starts.capacity() - titles.starts.size() >= part.out.entries.size();
    }

    void makeRoomFor(const playlist::LinePart& p, double factor) override {
        const auto& part = static_cast<const M3uScan&>(p);
        PlaylistEntries& to = whole_->out;
        const auto scaled = [factor](std::size_t n) {
            return static_cast<std::size_t>(static_cast<double>(n) * factor) + 64;
        };
        to.texts.reserve(scaled(to.texts.byteSize() + part.out.texts.byteSize()));
        to.entries.reserve(scaled(to.entries.size() + part.out.entries.size()));
        if (gather_) {
            ListTitles& titles = whole_->gathered->titles;
            titles.pool.reserve(scaled(titles.bytes() + titleRoom(part)));
            titles.starts.reserve(scaled(titles.starts.size() + part.out.entries.size()));
        }
    }

    // What depends on the chunks before is counted here, on the loading
    // thread; the step copies the part's texts, entries and titles into the
    // room made for them.
    std::function<void()> place(playlist::LinePart& p) override {
        auto& part = static_cast<M3uScan&>(p);
        PlaylistEntries& to = whole_->out;
        const PartBase at{to.lines, static_cast<std::uint32_t>(to.texts.byteSize()),
                          to.entries.size()};
        char* texts = to.texts.claim(part.out.texts.byteSize());
        to.entries.resize(at.entry + part.out.entries.size());
        at.takeRest(to, part.out);
        Gathered* gathered = whole_->gathered ? &*whole_->gathered : nullptr;
        std::size_t from = 0;
        if (part.firstTakesBefore) {
            // The path's texts are still the part's: its file name is read there.
            Entry first = at.placed(part.out.entries[0]);
            describe(whole_->findings(), first,
                     whole_->open == Open::Extinf ? &whole_->pending : nullptr,
                     {part.out, part.out.entries[0].file}, gathered, at.entry);
            to.entries[at.entry] = first;
            from = 1;
        } else if (part.orphansBefore && whole_->open == Open::Extinf) {
            whole_->dropPending();
        }
        // The part's titles but one that waits for a path.
        const ListTitles::Room titles =
            gathered ? gathered->titles.roomFor(part.gathered->titles) : ListTitles::Room{};
        if (part.open != Open::Unknown) {
            whole_->open = part.open;
            whole_->pending = part.pending;
            whole_->pending.line += at.line;
            whole_->pending.length = at.moved(whole_->pending.length);
            if (gathered && part.open == Open::Extinf) {
                // The part's title that waits goes on waiting here.
                const ListTitles& theirs = part.gathered->titles;
                gathered->pendingAt = gathered->titles.bytes();
                gathered->titles.append(
                    QByteArrayView(theirs.pool.data(), static_cast<qsizetype>(theirs.bytes()))
                        .sliced(static_cast<qsizetype>(part.gathered->pendingAt)));
            } else if (!gathered) {
                whole_->pending.title = at.moved(whole_->pending.title);
            }
        }
        to.lines += part.out.lines;
        Entry* entries = to.entries.data() + at.entry;
        const bool withTitles = gathered != nullptr;
        return [&part, at, texts, entries, from, titles, withTitles] {
            const PlaylistEntries& out = part.out;
            if (out.texts.byteSize() > 0)
                std::memcpy(texts, out.texts.data(), out.texts.byteSize());
            for (std::size_t i = from; i < out.entries.size(); ++i)
                entries[i] = at.placed(out.entries[i]);
            if (withTitles)
                ListTitles::fill(titles, part.gathered->titles);
        };
    }

    // The entries and, when gathered, their titles.
    PlaylistEntries take(ListTitles* titles) {
        if (!whole_)
            return PlaylistEntries();
        if (titles && whole_->gathered)
            *titles = std::move(whole_->gathered->titles);
        return std::move(whole_->out);
    }

  private:
    // The most bytes of titles that placing a part adds: its own, and a
    // file name for its first entry.
    static std::size_t titleRoom(const M3uScan& part) {
        return part.gathered->titles.bytes() + part.out.texts.byteSize();
    }

    M3uText text_;
    bool gather_;
    entries::ReadFindings findings_;
    std::optional<M3uScan> whole_;
};

}  // namespace

M3uText m3uTextFor(const QString& path) {
    return path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ? M3uText::Utf8
                                                                      : M3uText::ByContent;
}

entries::PlaylistEntries readM3u(QByteArrayView bytes, M3uText text,
                                 const playlist::ReadOptions& options, ListTitles* titles,
                                 entries::ReadFindings findings) {
    playlist::MemorySource source(bytes);
    PlaylistEntries out;
    readM3u(source, text, out, options, titles, findings);
    return out;
}

int readM3u(playlist::PlaylistSource& source, M3uText text, entries::PlaylistEntries& out,
            const playlist::ReadOptions& options, ListTitles* titles,
            entries::ReadFindings findings) {
    M3uReader reader(text, titles != nullptr, findings);
    // A part costs more to place than the list's, so a large file is read in
    // larger chunks than the reading's own; yet the parts in flight, two
    // chunks a thread, each part about its chunk's bytes again, are what the
    // peak of a large load holds beyond its entries and rows: chunks of
    // 192 KiB on at most six threads keep them to some 5 MB (a million
    // entries peak at 198 MB against 211 with eight threads of 512 KiB, and
    // reach first paint as soon).
    constexpr std::int64_t kChunkBytes = 192 << 10;
    constexpr int kMaxThreads = 6;
    playlist::ReadOptions chunked = options;
    if (chunked.chunkBytes == 0 && source.expectedSize() >= 16 * kChunkBytes) {
        chunked.chunkBytes = kChunkBytes;
        if (const int threads = std::min(kMaxThreads, playlist::availableProcessors() - 1);
            chunked.threads == 0 && threads >= 2)
            chunked.threads = threads;
    }
    const int error = playlist::readLines(source, reader, chunked);
    out = reader.take(titles);
    return error;
}

entries::EntriesLoad readM3uFile(const QString& path, const playlist::ReadOptions& options,
                                 const std::atomic<bool>* cancel, entries::ReadProgress* progress,
                                 ListTitles* titles, entries::ReadFindings findings) {
    return readEntriesFileWith(
        path,
        [&path, &options, titles, findings](playlist::PlaylistSource& source,
                                            PlaylistEntries& out) {
            const int error = readM3u(source, m3uTextFor(path), out, options, titles, findings);
            return error != 0 ? playlist::readErrorReason(error) : QString();
        },
        cancel, progress);
}

}  // namespace korvelin::formats
