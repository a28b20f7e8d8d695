#include "m3u_reader.h"

#include "entries/length_rules.h"
#include "playlist/blanks.h"
#include "playlist/playlist_data.h"
#include "playlist/playlist_file.h"
#include "playlist/utf8_check.h"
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
    TextRef title;  // empty when the line gives none
};

// What the lines before give the next path: nothing, an #EXTINF, or, at the
// start of a chunk, whatever the chunks before leave open.
enum class Open : std::uint8_t { Nothing, Extinf, Unknown };

// Gives an entry its title and length from its #EXTINF, or none, and notes
// what is wrong with them at the path's line.
void describe(PlaylistEntries& out, Entry& entry, const Extinf* extinf) {
    const std::int64_t at = entry.file.line;
    entry.length = {};
    if (extinf && extinf->hasLength) {
        entry.length = {extinf->length, extinf->line};
        const QByteArrayView length = out.texts.utf8(extinf->length);
        if (length != "-1" && !entries::plainSeconds(length))
            out.findings.push_back(
                {at, entry.number, FindingKind::LengthNotNumber, extinf->length});
    }
    if (extinf && extinf->title.size > 0) {
        entry.title = {extinf->title, extinf->line};
        return;
    }
    // As players show such an entry: by its file's name.
    if (extinf)
        out.findings.push_back({at, entry.number, FindingKind::NoTitle, TextRef{}});
    entry.title = {fileNameOf(out, entry.file.text), at};
}

void noteOrphan(PlaylistEntries& out, std::int64_t line) {
    out.findings.push_back({line, 0, FindingKind::ExtinfWithoutPath, TextRef{}});
}

// The lines of the whole file, or of one chunk of it: then the entries and
// lines are numbered from 1 within the chunk, to be moved by place().
class M3uScan final : public playlist::LinePart {
  public:
    M3uScan(TextEncoding seam, M3uText text, bool part) : seam_(seam), text_(text), part_(part) {
        clear();
    }

    TextEncoding seam() const { return seam_; }

    void clear() override {
        out = PlaylistEntries();
        out.encoding = text_ == M3uText::Utf8 ? TextEncoding::Utf8 : seam_;
        open = part_ ? Open::Unknown : Open::Nothing;
        pending = {};
        firstTakesBefore = false;
        orphansBefore = false;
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
        if (open == Open::Unknown)
            firstTakesBefore = true;
        describe(out, entry, open == Open::Extinf ? &pending : nullptr);
        open = Open::Nothing;
    }

    PlaylistEntries out;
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
            return out.texts.addWindows1251(v);
        // UTF-8 by the extension, read by the seam as Windows-1251 because
        // some bytes are not: those are shown replaced. A second byte-order
        // mark is a character of the path, not one to drop.
        if (seam_ == TextEncoding::Windows1251 && !playlist::isValidUtf8(v))
            return out.texts.add(playlist::textFromUtf8(v));
        return out.texts.add(v);
    }

    // "#EXTINF:" then the length, attributes of some writers, a comma and
    // the title; a comma inside double quotes belongs to an attribute.
    void takeExtinf(std::int64_t line, const char* b, const char* e) {
        if (open == Open::Extinf)
            noteOrphan(out, pending.line);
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
        if (pending.hasLength)
            pending.length = text({lb, le});
        if (comma)
            pending.title = text(trimmed(comma + 1, e));
    }

    TextEncoding seam_;
    M3uText text_;
    bool part_;
};

class M3uReader final : public playlist::LineConsumer {
  public:
    explicit M3uReader(M3uText text) : text_(text) {}

    void start(TextEncoding encoding, std::int64_t expectedBytes) override {
        whole_.emplace(encoding, text_, false);
        const std::int64_t bytes = std::min(expectedBytes, playlist::kMaxPlaylistFileBytes);
        whole_->out.texts.reserve(static_cast<std::size_t>(bytes));
        // An entry takes a hundred bytes of a usual file (a path and an #EXTINF
        // line); untouched room costs nothing, and the vector grows past it.
        whole_->out.entries.reserve(static_cast<std::size_t>(bytes / 64));
    }
    void addLine(const char* begin, const char* end, LineEnd lineEnd) override {
        whole_->addLine(begin, end, lineEnd);
    }
    void finish() override {
        PlaylistEntries& out = whole_->out;
        if (whole_->open == Open::Extinf)
            noteOrphan(out, whole_->pending.line);
        finishEntries(out);
    }

    std::unique_ptr<playlist::LinePart> newPart() override {
        return std::make_unique<M3uScan>(whole_->seam(), text_, true);
    }

    // Everything is copied here, on the loading thread: the chunks' scanning
    // is what takes the time.
    std::function<void()> place(playlist::LinePart& p) override {
        auto& part = static_cast<M3uScan&>(p);
        PlaylistEntries& to = whole_->out;
        const std::int64_t lines = to.lines;
        const auto base = static_cast<std::uint32_t>(to.texts.byteSize());
        const std::size_t first = appendEntries(to, part.out, lines);
        if (whole_->open == Open::Extinf) {
            if (part.firstTakesBefore)
                describe(to, to.entries[first], &whole_->pending);
            else if (part.orphansBefore)
                noteOrphan(to, whole_->pending.line);
        }
        if (part.open != Open::Unknown) {
            whole_->open = part.open;
            whole_->pending = part.pending;
            whole_->pending.line += lines;
            whole_->pending.length.offset += base;
            whole_->pending.title.offset += base;
        }
        to.lines += part.out.lines;
        return {};
    }

    PlaylistEntries take() { return whole_ ? std::move(whole_->out) : PlaylistEntries(); }

  private:
    M3uText text_;
    std::optional<M3uScan> whole_;
};

}  // namespace

M3uText m3uTextFor(const QString& path) {
    return path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ? M3uText::Utf8
                                                                      : M3uText::ByContent;
}

entries::PlaylistEntries readM3u(QByteArrayView bytes, M3uText text,
                                 const playlist::ReadOptions& options) {
    playlist::MemorySource source(bytes);
    PlaylistEntries out;
    readM3u(source, text, out, options);
    return out;
}

int readM3u(playlist::PlaylistSource& source, M3uText text, entries::PlaylistEntries& out,
            const playlist::ReadOptions& options) {
    M3uReader reader(text);
    const int error = playlist::readLines(source, reader, options);
    out = reader.take();
    return error;
}

entries::EntriesLoad readM3uFile(const QString& path, const playlist::ReadOptions& options,
                                 const std::atomic<bool>* cancel, entries::ReadProgress* progress) {
    return readEntriesFileWith(
        path,
        [&path, &options](playlist::PlaylistSource& source, PlaylistEntries& out) {
            const int error = readM3u(source, m3uTextFor(path), out, options);
            return error != 0 ? playlist::readErrorReason(error) : QString();
        },
        cancel, progress);
}

}  // namespace korvelin::formats
