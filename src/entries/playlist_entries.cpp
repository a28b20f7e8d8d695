#include "playlist_entries.h"

#include "formats/pls_rules.h"
#include "length_rules.h"
#include "part_bases.h"
#include "place_table.h"
#include "playlist/blanks.h"
#include "playlist/bulk_memory.h"
#include "playlist/file_names.h"
#include "playlist/playlist_data.h"
#include "playlist/playlist_file.h"
#include "playlist/pls_line_rules.h"
#include "playlist/processors.h"
#include "playlist/utf8_check.h"
#include "playlist/worker_threads.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace korvelin::entries {

using playlist::kMaxPlaylistFileBytes;
using playlist::LineConsumer;
using playlist::LineEnd;
using playlist::loadFailureText;
using playlist::TextEncoding;
using playlist::textFromUtf8;

using formats::pls::digitsValue;
using formats::pls::Key;
using formats::pls::KeyKind;
using formats::pls::keyOf;
using formats::pls::sameIgnoringCase;

using playlist::isBlank;
using playlist::trimmed;

namespace {

bool isStreamLength(const char* b, const char* e) {
    const auto [tb, te] = trimmed(b, e);
    return std::string_view(tb, static_cast<std::size_t>(te - tb)) == "-1";
}

// What the detail of the findings that warn of other players says when it
// names no value.
QString otherPlayersMayNotRead() {
    return QStringLiteral("другие программы могут не прочитать список");
}

// Where the first kMaxLineDetail characters of a line end.
const char* cutForDetail(const char* b, const char* e, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251)
        return b + std::min<std::ptrdiff_t>(e - b, kMaxLineDetail);
    int count = 0;
    for (const char* p = b; p != e; ++p) {
        if (!playlist::isUtf8Continuation(*p) && count++ == kMaxLineDetail)
            return p;
    }
    return e;
}

// How often, in lines, the reading looks at its cancel flag.
constexpr std::int64_t kCancelPollLines = 1 << 16;

// The lines of a part of the file as far as a line alone tells: its values,
// the findings of single lines, its title lines and where a header could be.
// Lines are counted from 1 within the part and texts kept in its own pool;
// what depends on the lines before (entry numbers seen, the header, the
// order) is the whole reading's, in EntriesReader::place. The one-pass road
// goes through a part as well, so both roads take a line the same way.
class EntriesPart final : public playlist::LinePart {
  public:
    // What the part's entry lines tell of their order, when they are simple
    // (see simple()): as EntriesReader::entryOfLine counts it from a new run.
    struct Run {
        bool together = false;         // an entry with its file and title lines
        bool hasFile = false;          // a file line in the part
        std::uint32_t afterFiles = 0;  // the first title line after the part's last file line
        std::int64_t afterFilesNumber = 0;
        std::uint32_t firstTitle = 0;  // the part's first title line
        std::int64_t firstTitleNumber = 0;
    };

    // A key line, in the order of the part's lines.
    struct KeyLine {
        std::uint32_t line;  // within the part
        KeyKind kind;
        std::int64_t number;
        TextRef value;  // in the part's pool
        TextRef key;    // the key as written, in keyBytes_, as read
    };

    // A part of the chunked road spells its usual keys only when a placing
    // asks for its key lines (eagerKeys false); the one-pass road always does.
    EntriesPart(TextEncoding encoding, bool besideList, bool findings,
                const std::atomic<bool>* cancel, bool eagerKeys)
        : encoding_(encoding),
          besideList_(besideList),
          keepFindings_(findings),
          cancel_(cancel),
          eagerKeys_(eagerKeys) {}

    void startsFile() override { fileStart_ = true; }

    void clear() override {
        fileStart_ = false;
        lines_ = 0;
        lfEnds_ = crlfEnds_ = crEnds_ = 0;
        titleLines_.clear();
        keys_.clear();
        keyCount_ = 0;
        oddKeys_.clear();
        findings_.clear();
        texts_.clear();
        keyBytes_.clear();
        headerLine_ = 0;
        headerBlankBefore_ = false;
        firstOther_ = 0;
        otherKeys_.clear();
        local_.clear();
        simple_ = true;
        run_ = Run();
    }

    void addLine(const char* b, const char* e, LineEnd lineEnd) override {
        const std::uint32_t line = ++lines_;
        if (cancel_ && line % kCancelPollLines == 1 && cancel_->load(std::memory_order_relaxed))
            throw ReadingCancelled();
        countEnd(lineEnd);
        if (b != e && takeUsual(b, e, line))
            return;
        // The list's own rule, on the line as written; its prefix is ASCII.
        const bool listTitle = formats::pls::classify(b, e).kind == playlist::LineKind::Title;
        if (listTitle)
            titleLines_.push_back(line);
        // A byte-order mark is no part of the header or the first key here;
        // other players may take it for one.
        if (fileStart_ && line == 1 && e - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0) {
            addFinding(1, 0, FindingKind::ByteOrderMark, texts_.add(otherPlayersMayNotRead()));
            if (encoding_ == TextEncoding::Utf8)
                b += 3;
        }
        const auto [first, last] = trimmed(b, e);
        if (first == last)
            return;  // a blank line
        if (*first == '[' && last[-1] == ']') {
            if (headerLine_ == 0 && sameIgnoringCase(first, last, "[playlist]")) {
                headerLine_ = line;
                headerBlankBefore_ = first != b;
            } else {
                noteOther(line);
            }
            return;
        }
        noteOther(line);
        const char* equals = static_cast<const char*>(std::memchr(first, '=', last - first));
        const char* keyEnd = equals ? trimmed(first, equals).second : nullptr;
        const Key key = equals ? keyOf(first, keyEnd) : Key{};
        if (key.kind == KeyKind::None) {
            if (keepFindings_)
                addFinding(line, 0, FindingKind::UnrecognisedLine,
                           text(b, cutForDetail(b, e, encoding_)));
            return;
        }
        if (keepFindings_)
            addKeyFindings(line, key, first != b, WrittenKey{first, keyEnd, std::nullopt},
                           keyEnd != equals);
        take(key, line, first, keyEnd, equals + 1, e, listTitle);
    }

    TextEncoding encoding() const { return encoding_; }
    std::uint32_t lines() const { return lines_; }
    std::int64_t lfEnds() const { return lfEnds_; }
    std::int64_t crlfEnds() const { return crlfEnds_; }
    std::int64_t crEnds() const { return crEnds_; }
    const std::vector<std::uint32_t>& titleLines() const { return titleLines_; }
    // The entries' key lines, in line order: while the part is simple, they
    // are its entries' values, put in that order when asked for.
    const std::vector<KeyLine>& keys() {
        if (simple_ && keys_.empty())
            keysOfEntries();
        return keys_;
    }
    std::size_t keyCount() const { return keyCount_; }
    const std::vector<KeyLine>& otherKeys() const { return otherKeys_; }
    // Whether the part's entries come one number after another, higher each
    // time, each line of a kind once: then local() holds them, put together
    // on the worker, with lines within the part and texts in its pool.
    bool simple() const { return simple_; }
    const std::vector<Entry>& local() const { return local_; }
    const Run& run() const { return run_; }
    // The findings, for the whole reading to keep; the part has none after.
    PackedFindings takeFindings() { return std::exchange(findings_, PackedFindings()); }
    const PackedFindings& findings() const { return findings_; }
    const TextPool& texts() const { return texts_; }
    QByteArrayView keyBytes(TextRef key) const {
        return QByteArrayView(keyBytes_.data() + key.offset, key.size);
    }
    std::uint32_t headerLine() const { return headerLine_; }
    bool headerBlankBefore() const { return headerBlankBefore_; }
    std::uint32_t firstOther() const { return firstOther_; }

  private:
    // A key line as nearly every file writes it, taken as addLine would take
    // it (formats::pls::usualKey); false for any other line.
    [[gnu::always_inline]] bool takeUsual(const char* b, const char* e, std::uint32_t line) {
        const formats::pls::UsualKey usual = formats::pls::usualKey(b, e);
        if (usual.kind == KeyKind::None)
            return false;
        const bool listTitle = usual.kind == KeyKind::Title;
        if (listTitle)
            titleLines_.push_back(line);
        noteOther(line);
        take(Key{usual.kind, usual.number}, line, b, usual.equals, usual.equals + 1, e, listTitle);
        return true;
    }

    void countEnd(LineEnd lineEnd) {
        switch (lineEnd) {
            case LineEnd::Lf:
                ++lfEnds_;
                break;
            case LineEnd::CrLf:
                ++crlfEnds_;
                break;
            case LineEnd::Cr:
                ++crEnds_;
                break;
            case LineEnd::None:
                break;
        }
    }

    // A line that is neither blank nor the part's first header.
    void noteOther(std::uint32_t line) {
        if (headerLine_ == 0 && firstOther_ == 0)
            firstOther_ = line;
    }

    TextRef text(const char* b, const char* e) {
        const QByteArrayView bytes(b, e - b);
        return checked(encoding_ == TextEncoding::Utf8 ? texts_.add(bytes)
                                                       : texts_.addWindows1251(bytes));
    }
    // A value, whose reference needs no size (TextPool::addValue).
    TextRef valueText(const char* b, const char* e) {
        const QByteArrayView bytes(b, e - b);
        return checked(encoding_ == TextEncoding::Utf8 ? texts_.addValue(bytes)
                                                       : texts_.addValueWindows1251(bytes));
    }
    static TextRef checked(TextRef ref) {
        // The size's top bit tells a title in the list's rows.
        if (ref.size & PlaylistEntries::kListTitle)
            throw std::bad_alloc();
        return ref;
    }

    void addFinding(std::uint32_t line, std::int64_t entry, FindingKind kind, TextRef detail) {
        if (keepFindings_)
            findings_.push_back({line, entry, kind, detail});
    }

    struct WrittenKey {
        const char* begin;
        const char* end;
        std::optional<TextRef> text;
    };
    TextRef keyText(WrittenKey& key) {
        if (!key.text)
            key.text = text(key.begin, key.end);
        return *key.text;
    }

    // The findings of how a key is written; the key as written is kept once,
    // however many of them name it.
    void addKeyFindings(std::uint32_t line, const Key& key, bool blankBefore, WrittenKey writtenKey,
                        bool blankBeforeEquals) {
        if (blankBefore)
            addFinding(line, key.number, FindingKind::BlankBeforeKey, TextRef{});
        if (blankBeforeEquals)
            addFinding(line, key.number, FindingKind::BlankBeforeEquals, keyText(writtenKey));
        if (key.otherCase)
            addFinding(line, key.number, FindingKind::KeyInOtherCase, keyText(writtenKey));
        if (key.leadingZeros)
            addFinding(line, key.number, FindingKind::LeadingZeros, keyText(writtenKey));
    }

    // Inlined by force: the usual key line's call then drops what its key
    // cannot need, a fifth of the part's time.
    [[gnu::always_inline]] void take(const Key key, std::uint32_t line, const char* keyBegin,
                                     const char* keyEnd, const char* valueBegin,
                                     const char* valueEnd, bool listTitle) {
        // Every value is kept: whether it is the first of its kind is known only
        // once the parts before are placed. A later one is wasted room, but rare.
        // A title line the list takes is its title after the same first '=',
        // decoded alike: the list keeps those bytes, as the part's title from 0.
        const TextRef value = besideList_ && listTitle && key.kind == KeyKind::Title
                                  ? TextRef{static_cast<std::uint32_t>(titleLines_.size() - 1),
                                            PlaylistEntries::kListTitle}
                                  : valueText(valueBegin, valueEnd);
        if (key.number == 0) {
            otherKeys_.push_back({line, key.kind, 0, value, TextRef{}});
        } else {
            ++keyCount_;
            // The key as read, for the finding of a repeated number; not pooled.
            // While the part is simple, only a key that is not the usual
            // spelling of its number is kept: the rest can be spelt again.
            const bool usual = !key.otherCase && !key.leadingZeros;
            const bool later = simple_ && !eagerKeys_ && usual;
            const KeyLine keyLine{line, key.kind, key.number, value,
                                  later ? TextRef{} : keyBytesOf(keyBegin, keyEnd)};
            if (eagerKeys_ || !simple_) {
                keys_.push_back(keyLine);
                if (simple_)
                    takeSimply(keyLine);
            } else if (!takeSimply(keyLine)) {
                keys_.push_back(keyLine);
                if (later)
                    keys_.back().key = keyBytesOf(keyBegin, keyEnd);
            } else if (!usual) {
                oddKeys_.push_back(keyLine);
            }
        }
        if (key.kind != KeyKind::Length || isStreamLength(valueBegin, valueEnd))
            return;
        const std::optional<QByteArrayView> seconds =
            plainSeconds(QByteArrayView(valueBegin, valueEnd - valueBegin));
        // One reader takes "3.25" for minutes and seconds.
        if (!seconds ||
            std::memchr(seconds->data(), '.', static_cast<std::size_t>(seconds->size())) != nullptr)
            addFinding(line, key.number,
                       seconds ? FindingKind::FractionalLength : FindingKind::LengthNotNumber,
                       value);
    }

    TextRef keyBytesOf(const char* b, const char* e) {
        const auto at = static_cast<std::uint32_t>(keyBytes_.size());
        keyBytes_.insert(keyBytes_.end(), b, e);
        return TextRef{at, static_cast<std::uint32_t>(e - b)};
    }

    // The key lines of the entries put together so far, in line order, each
    // with its key as written.
    void keysOfEntries() {
        keys_.clear();
        for (const Entry& entry : local_) {
            for (const auto& [kind, value] :
                 {std::pair{KeyKind::File, &entry.file}, std::pair{KeyKind::Title, &entry.title},
                  std::pair{KeyKind::Length, &entry.length}}) {
                if (value->present())
                    keys_.push_back({value->line, kind, entry.number, refOf(*value), TextRef{}});
            }
        }
        std::sort(keys_.begin(), keys_.end(),
                  [](const KeyLine& a, const KeyLine& b) { return a.line < b.line; });
        auto odd = oddKeys_.begin();
        for (KeyLine& key : keys_) {
            if (odd != oddKeys_.end() && odd->line == key.line) {
                key.key = (odd++)->key;
                continue;
            }
            const std::string_view prefix = key.kind == KeyKind::File    ? "File"
                                            : key.kind == KeyKind::Title ? "Title"
                                                                         : "Length";
            const std::string spelt = std::string(prefix) + std::to_string(key.number);
            key.key = keyBytesOf(spelt.data(), spelt.data() + spelt.size());
        }
        oddKeys_.clear();
    }

    // The reference a value was made from, in the part's pool or the list's titles.
    TextRef refOf(const EntryValue& value) const {
        if (value.inList())
            return TextRef{value.track(), PlaylistEntries::kListTitle};
        const std::uint32_t at = value.text & EntryValue::kMaxPlace;
        return TextRef{at, static_cast<std::uint32_t>(texts_.value(at).size())};
    }

    static EntryValue& slotOf(Entry& entry, KeyKind kind) {
        return kind == KeyKind::File    ? entry.file
               : kind == KeyKind::Title ? entry.title
                                        : entry.length;
    }

    // Whether a key line goes on the part's entries one after another: a
    // higher number, or a kind of line the last entry lacks.
    bool fitsSimply(const KeyLine& key) {
        if (local_.empty() || key.number > local_.back().number)
            return true;
        return key.number == local_.back().number && !slotOf(local_.back(), key.kind).present();
    }

    // The entry of a key line while the part stays simple; false, the part
    // no longer simple and its key lines so far in keys_, when it does not go in.
    bool takeSimply(const KeyLine& key) {
        if (!fitsSimply(key)) {
            if (!eagerKeys_)
                keysOfEntries();
            simple_ = false;
            return false;
        }
        // Written in place: an entry put together on the stack and copied
        // whole stalls on reading back its fields' separate stores.
        if (local_.empty() || key.number > local_.back().number)
            local_.emplace_back().number = key.number;
        Entry& entry = local_.back();
        slotOf(entry, key.kind) = {key.value, key.line};
        if (key.kind == KeyKind::File) {
            run_.hasFile = true;
            run_.afterFiles = 0;
        } else if (key.kind == KeyKind::Title) {
            if (run_.firstTitle == 0) {
                run_.firstTitle = key.line;
                run_.firstTitleNumber = key.number;
            }
            if (run_.hasFile && run_.afterFiles == 0) {
                run_.afterFiles = key.line;
                run_.afterFilesNumber = key.number;
            }
        }
        run_.together = run_.together || (entry.file.present() && entry.title.present());
        return true;
    }

    TextEncoding encoding_;
    bool besideList_;    // titles the list takes are not kept
    bool keepFindings_;  // none kept, nor their details, when the caller wants none
    const std::atomic<bool>* cancel_;
    bool eagerKeys_;
    bool fileStart_ = false;
    std::uint32_t lines_ = 0;
    std::int64_t lfEnds_ = 0, crlfEnds_ = 0, crEnds_ = 0;
    std::vector<std::uint32_t> titleLines_;
    std::vector<KeyLine> keys_;       // of entries, once the part is not simple
    std::size_t keyCount_ = 0;        // the entries' key lines
    std::vector<KeyLine> oddKeys_;    // those not spelt as usual, while simple
    std::vector<KeyLine> otherKeys_;  // NumberOfEntries, Version, PlaylistName
    bool simple_ = true;
    std::vector<Entry> local_;
    Run run_;
    PackedFindings findings_;  // lines within the part, details in texts_
    TextPool texts_;
    std::vector<char> keyBytes_;
    std::uint32_t headerLine_ = 0;  // the part's first [playlist] line
    bool headerBlankBefore_ = false;
    std::uint32_t firstOther_ = 0;  // the first line neither blank nor header before it
};

// As many tracks as the list numbers at most.
constexpr std::int32_t kMaxTracks = std::numeric_limits<std::int32_t>::max() - 1;

// How many findings of a part, from first to second, are taken into the whole
// as the part packed them.
constexpr std::pair<std::size_t, std::size_t> kFindingsTakenPacked{64, 4096};

// The entries a thread of the closing pass takes at least.
constexpr std::size_t kCheckSlice = 1 << 16;

// The lines the one-pass road gathers in a part before placing them.
constexpr std::uint32_t kOnePassBatch = 1 << 14;

}  // namespace

class EntriesReader final : public LineConsumer {
  public:
    EntriesReader(bool besideList, ReadFindings findings, const std::atomic<bool>* cancel)
        : besideList_(besideList), keepFindings_(findings == ReadFindings::Kept), cancel_(cancel) {}

    void start(TextEncoding encoding, std::int64_t expectedBytes) override {
        out_ = PlaylistEntries();
        out_.encoding = encoding;
        expectedBytes_ = std::min<std::int64_t>(expectedBytes, kMaxPlaylistFileBytes);
        // The values are most of a file's bytes; Windows-1251 grows in UTF-8 as it goes.
        out_.texts.reserve(static_cast<std::size_t>(expectedBytes_));
        late_ = TextPool();
        lateFindings_.clear();
        trackLines_.clear();
        trackCount_ = 0;
        lastNumber_ = 0;
        unsettled_ = false;
        held_.reset();
        index_.clear();
        indexed_ = false;
        last_ = 0;
        headerSeen_ = false;
        firstBeforeHeader_ = 0;
        order_ = EntryOrder();
        onePass_.emplace(encoding, besideList_, keepFindings_, cancel_, true);
    }

    void addLine(const char* b, const char* e, LineEnd lineEnd) override {
        EntriesPart& part = *onePass_;
        // Lines after parts of the chunked road do not start the file.
        if (part.lines() == 0 && out_.lines == 0)
            part.startsFile();
        part.addLine(b, e, lineEnd);
        if (part.lines() >= kOnePassBatch)
            placeOnePass();
    }

    void finish() override {
        placeOnePass();
        settle();
        if (indexed_)
            std::sort(out_.entries.begin(), out_.entries.end(),
                      [](const Entry& a, const Entry& b) { return a.number < b.number; });
        // A reading that keeps no findings skips the pass that only finds them.
        if (keepFindings_)
            addClosingFindings();
        // The texts made while placing go after the parts' texts.
        const std::uint32_t lateAt = out_.texts.append(late_);
        for (Finding& finding : lateFindings_) {
            finding.detail.offset += lateAt;
            out_.findings.push_back(finding);
        }
        out_.findings.sortByLine();
        index_.clear();
        late_ = TextPool();
        lateFindings_ = {};
        onePass_.reset();
        if (besideList_) {
            out_.join = TrackEntryJoin::byListTitles(static_cast<std::int32_t>(trackCount_));
        } else if (trackLines_.empty()) {
            // No track to join: nothing is kept an entry.
            out_.join = TrackEntryJoin();
        } else {
            std::vector<std::uint32_t> titleLines(out_.entries.size());
            for (std::size_t i = 0; i < titleLines.size(); ++i)
                titleLines[i] = out_.entries[i].title.line;
            out_.join = TrackEntryJoin(trackLines_, titleLines);
        }
        trackLines_ = {};
    }

    std::unique_ptr<playlist::LinePart> newPart() override {
        return std::make_unique<EntriesPart>(out_.encoding, besideList_, keepFindings_, cancel_,
                                             false);
    }
    // A part that is not joined on quickly reads and changes the entries
    // before it, so it waits, as for room, until every fill has run.
    bool hasRoomFor(const playlist::LinePart& part) const override {
        const auto& p = static_cast<const EntriesPart&>(part);
        return out_.texts.room() >= p.texts().byteSize() &&
               out_.entries.capacity() - out_.entries.size() >= p.keyCount() &&
               (!unsettled_ || joinsQuickly(p));  // unsettled_ while an entry is held
    }
    void makeRoomFor(const playlist::LinePart& part, double factor) override {
        const auto& p = static_cast<const EntriesPart&>(part);
        // A part joined quickly may still go on with the entry held; any
        // other reads the entries before it, all in their places.
        if (!joinsQuickly(p))
            settle();
        if (out_.texts.room() < p.texts().byteSize())
            out_.texts.reserve(static_cast<std::size_t>(
                static_cast<double>(out_.texts.byteSize() + p.texts().byteSize()) * factor));
        std::vector<Entry>& entries = out_.entries;
        const std::size_t needed = entries.size() + p.keyCount();
        if (entries.capacity() < needed) {
            const std::size_t likely = static_cast<std::size_t>(
                static_cast<double>(entries.size() + std::max(p.local().size(), p.keyCount() / 3)) *
                factor);
            entries.reserve(std::max(needed, likely));
            // The fills on the workers first touch, and zero, the pages.
            playlist::adviseHugePages(entries.data(), entries.capacity() * sizeof(Entry));
        }
    }
    std::function<void()> place(playlist::LinePart& part) override {
        auto& p = static_cast<EntriesPart&>(part);
        if (joinsQuickly(p))
            return joinQuickly(p);
        char* room = stitch(p);
        if (p.texts().byteSize() == 0)
            return {};
        return [room, &p] { std::memcpy(room, p.texts().data(), p.texts().byteSize()); };
    }

    PlaylistEntries take() { return std::move(out_); }

  private:
    // The one pass counts every line in, never quickly: what the chunked
    // road joins quickly is held against it.
    void placeOnePass() {
        EntriesPart& part = *onePass_;
        if (part.lines() == 0)
            return;
        settle();
        makeRoomFor(part, 2);
        char* room = stitch(part);
        if (part.texts().byteSize() > 0)
            std::memcpy(room, part.texts().data(), part.texts().byteSize());
        part.clear();
    }

    // Whether a part's entries all come after those before, so that they go
    // in as the part put them together, copied on a worker.
    bool joinsQuickly(const EntriesPart& part) const {
        if (!part.simple() || indexed_)
            return false;
        if (part.local().empty() || part.local().front().number > lastNumber_)
            return true;
        // An entry cut by the part's start goes on in it, each kind of line once.
        const Entry& first = part.local().front();
        return held_ && first.number == held_->number &&
               !(first.file.present() && held_->file.present()) &&
               !(first.title.present() && held_->title.present()) &&
               !(first.length.present() && held_->length.present());
    }

    // Where a part's texts and titles start in the whole reading's.
    using Bases = PartBases;

    // The entry a quick join holds back, to which the next part's first lines
    // may still belong, goes to its place: only while no fill runs.
    void settle() {
        if (held_)
            out_.entries[heldAt_] = *held_;
        held_.reset();
        unsettled_ = false;
    }

    // The first entry of a part joined quickly is the held one, going on.
    void goOnWithHeld(const Entry& first) {
        for (const auto value : {&Entry::file, &Entry::title, &Entry::length}) {
            if ((first.*value).present())
                (*held_).*value = first.*value;
        }
        order_.together = order_.together || (held_->file.present() && held_->title.present());
    }

    // What a part joined quickly tells of the order, as entryOfLine would
    // count its lines; the held entry is the part's last.
    void countOrder(const EntriesPart::Run& run, std::int64_t lineBase) {
        order_.highest = lastNumber_;
        order_.runNumber = lastNumber_;
        order_.runFile = held_->file.present();
        order_.runTitle = held_->title.present();
        order_.together = order_.together || run.together;
        if (run.hasFile) {
            order_.filesSeen = true;
            order_.titleAfterFiles = run.afterFiles > 0 ? lineBase + run.afterFiles : 0;
            if (run.afterFiles > 0)
                order_.titleAfterFilesNumber = run.afterFilesNumber;
        } else if (order_.filesSeen && order_.titleAfterFiles == 0 && run.firstTitle > 0) {
            order_.titleAfterFiles = lineBase + run.firstTitle;
            order_.titleAfterFilesNumber = run.firstTitleNumber;
        }
    }

    std::function<void()> joinQuickly(EntriesPart& part) {
        const Bases bases = basesOf();
        char* room = out_.texts.claim(part.texts().byteSize());
        countIn(part, bases);
        for (const EntriesPart::KeyLine& key : part.otherKeys())
            take(part, key, bases.line + key.line, bases.moved(key.value));
        const std::vector<Entry>& local = part.local();
        if (local.empty())
            return [room, &part] {
                if (part.texts().byteSize() > 0)
                    std::memcpy(room, part.texts().data(), part.texts().byteSize());
            };
        std::size_t from = 0;
        if (held_ && local.front().number == held_->number) {
            goOnWithHeld(bases.moved(local.front()));
            from = 1;
        }
        // The entry held before is final once another follows it; the part's
        // last is held in its stead.
        const std::size_t at = out_.entries.size();
        const std::size_t count = local.size() - from;
        Entry* finalHeld = nullptr;
        Entry finalValue{};
        if (count > 0) {
            entriesAhead_.ahead(out_.entries.data(), (at + count) * sizeof(Entry),
                                out_.entries.capacity() * sizeof(Entry));
            out_.entries.resize(at + count);  // written by the fill
            if (held_) {
                finalHeld = out_.entries.data() + heldAt_;
                finalValue = *held_;
            }
            held_ = bases.moved(local.back());
            heldAt_ = at + count - 1;
        }
        Entry* entries = out_.entries.data() + at;
        last_ = static_cast<std::uint32_t>(out_.entries.size() - 1);
        lastNumber_ = held_->number;
        countOrder(part.run(), bases.line);
        unsettled_ = true;
        return [room, entries, from, bases, finalHeld, finalValue, &part] {
            if (part.texts().byteSize() > 0)
                std::memcpy(room, part.texts().data(), part.texts().byteSize());
            if (finalHeld)
                *finalHeld = finalValue;
            const std::vector<Entry>& source = part.local();
            // All but the last, which is held.
            for (std::size_t i = from; i + 1 < source.size(); ++i)
                entries[i - from] = bases.moved(source[i]);
        };
    }

    Bases basesOf() const {
        return {out_.lines, static_cast<std::uint32_t>(out_.texts.byteSize()),
                static_cast<std::uint32_t>(trackCount_)};
    }

    // What every part adds whichever way it joins: its lines, ends, title
    // lines, findings and header.
    void countIn(EntriesPart& part, const Bases& bases) {
        const std::int64_t lineBase = bases.line;
        out_.lines += part.lines();
        out_.lfEnds += part.lfEnds();
        out_.crlfEnds += part.crlfEnds();
        out_.crEnds += part.crEnds();
        // Track numbers and the position after the last fit 32 bits, as the list's.
        const std::size_t tracks =
            std::min(part.titleLines().size(), static_cast<std::size_t>(kMaxTracks) - trackCount_);
        // Beside the list, an entry's title tells its track: the lines are not kept.
        if (!besideList_) {
            for (std::size_t i = 0; i < tracks; ++i)
                trackLines_.push_back(static_cast<std::uint32_t>(lineBase + part.titleLines()[i]));
        }
        trackCount_ += tracks;
        // A part's findings are taken as packed, from the part's bases (a
        // detail is in the part's pool), when there are some but not many, as
        // in most files. Fewer are packed again, cheaply: a block of their own
        // would take the whole's next findings and grow bit by bit. More are
        // packed again into the whole's full blocks, which hold them in less
        // room than the part's, grown one by one on its thread.
        const std::size_t found = part.findings().size();
        if (found >= kFindingsTakenPacked.first && found <= kFindingsTakenPacked.second) {
            out_.findings.append(part.takeFindings(), lineBase, bases.pool);
        } else {
            for (Finding finding : part.findings()) {
                finding.line = static_cast<std::int32_t>(finding.line + lineBase);
                finding.detail = bases.moved(finding.detail);
                out_.findings.push_back(finding);
            }
        }
        if (!headerSeen_) {
            if (part.firstOther() > 0 && firstBeforeHeader_ == 0)
                firstBeforeHeader_ = lineBase + part.firstOther();
            if (part.headerLine() > 0)
                takeHeader(lineBase + part.headerLine(), part.headerBlankBefore());
        }
    }

    // Counts a part in after the lines before it and takes room for its texts,
    // returned for the fill; everything else of the part is copied here.
    char* stitch(EntriesPart& part) {
        const Bases bases = basesOf();
        char* room = out_.texts.claim(part.texts().byteSize());
        countIn(part, bases);
        for (const EntriesPart::KeyLine& key : part.keys())
            take(part, key, bases.line + key.line, bases.moved(key.value));
        for (const EntriesPart::KeyLine& key : part.otherKeys())
            take(part, key, bases.line + key.line, bases.moved(key.value));
        if (!out_.entries.empty() && !indexed_)
            lastNumber_ = out_.entries.back().number;
        return room;
    }

    void addFinding(std::int64_t line, std::int64_t entry, FindingKind kind, TextRef detail) {
        if (keepFindings_)
            out_.findings.push_back({line, entry, kind, detail});
    }
    // A finding whose detail is made while placing, in the pool of such texts.
    void addLateFinding(std::int64_t line, std::int64_t entry, FindingKind kind, TextRef detail) {
        if (keepFindings_)
            lateFindings_.push_back({line, entry, kind, detail});
    }

    Entry& entryNumbered(std::int64_t number) {
        std::vector<Entry>& entries = out_.entries;
        // Entries mostly come in runs of one number, one after another.
        if (last_ < entries.size() && entries[last_].number == number)
            return entries[last_];
        if (!indexed_) {
            // While the numbers only grow, the entries are sorted and need no index.
            if (entries.empty() || entries.back().number < number) {
                last_ = static_cast<std::uint32_t>(entries.size());
                entries.push_back(Entry{number, {}, {}, {}});
                return entries.back();
            }
            const auto at = std::lower_bound(
                entries.begin(), entries.end(), number,
                [](const Entry& entry, std::int64_t n) { return entry.number < n; });
            if (at->number == number) {
                last_ = static_cast<std::uint32_t>(at - entries.begin());
                return *at;
            }
            for (std::uint32_t place = 0; place < entries.size(); ++place)
                placeOf(entries[place].number, place);
            indexed_ = true;
        }
        const auto next = static_cast<std::uint32_t>(entries.size());
        last_ = placeOf(number, next);
        if (last_ == next)
            entries.push_back(Entry{number, {}, {}, {}});
        return entries[last_];
    }

    // The place of the entry numbered number, or next when there is none yet.
    std::uint32_t placeOf(std::int64_t number, std::uint32_t next) {
        return index_.findOrAdd(seededHash(number), next, [this, number](std::uint32_t place) {
            return out_.entries[place].number == number;
        });
    }

    void takeHeader(std::int64_t line, bool blankBefore) {
        headerSeen_ = true;
        if (blankBefore)
            addFinding(line, 0, FindingKind::BlankBeforeHeader, TextRef{});
        if (firstBeforeHeader_ > 0)
            addLateFinding(firstBeforeHeader_, 0, FindingKind::LinesBeforeHeader,
                           late_.add(otherPlayersMayNotRead()));
    }

    // The entry numbered by an entry's key line, and what the order of such
    // lines tells of how other players take them.
    Entry& entryOfLine(KeyKind kind, std::int64_t number, std::int64_t line) {
        Entry& entry = entryNumbered(number);
        const bool fresh =
            !entry.file.present() && !entry.title.present() && !entry.length.present();
        if (fresh && number < order_.highest && !order_.outOfOrderSeen) {
            order_.outOfOrderSeen = true;
            addLateFinding(
                line, number, FindingKind::EntriesOutOfOrder,
                late_.add(
                    QStringLiteral("запись %1 после записи %2").arg(number).arg(order_.highest)));
        }
        order_.highest = std::max(order_.highest, number);
        // An entry's lines are together when no line of another entry comes
        // between its file and its title.
        if (number != order_.runNumber) {
            order_.runNumber = number;
            order_.runFile = order_.runTitle = false;
        }
        if (kind == KeyKind::File) {
            order_.runFile = true;
            order_.filesSeen = true;
            order_.titleAfterFiles = 0;
        } else if (kind == KeyKind::Title) {
            order_.runTitle = true;
            if (order_.filesSeen && order_.titleAfterFiles == 0) {
                order_.titleAfterFiles = line;
                order_.titleAfterFilesNumber = number;
            }
        }
        order_.together = order_.together || (order_.runFile && order_.runTitle);
        return entry;
    }

    void take(const EntriesPart& part, const EntriesPart::KeyLine& key, std::int64_t line,
              TextRef value) {
        EntryValue* slot = nullptr;
        switch (key.kind) {
            case KeyKind::File:
                slot = &entryOfLine(key.kind, key.number, line).file;
                break;
            case KeyKind::Title:
                slot = &entryOfLine(key.kind, key.number, line).title;
                break;
            case KeyKind::Length:
                slot = &entryOfLine(key.kind, key.number, line).length;
                break;
            case KeyKind::NumberOfEntries:
                slot = &out_.numberOfEntries;
                break;
            case KeyKind::Version:
                slot = &out_.version;
                break;
            case KeyKind::PlaylistName:
                slot = &out_.playlistName;
                break;
            case KeyKind::None:
                return;
        }
        // A later line of one kind is reported, and only the first is kept.
        if (!slot->present()) {
            *slot = {value, line};
        } else if (key.number != 0 && keepFindings_) {
            const QByteArrayView written = part.keyBytes(key.key);
            addLateFinding(line, key.number, FindingKind::RepeatedNumber,
                           part.encoding() == TextEncoding::Utf8 ? late_.add(written)
                                                                 : late_.addWindows1251(written));
        }
    }

    // What only the whole entry tells.
    // What only the whole file shows: its header, its encoding, the order of
    // its keys, each entry's missing values and the count it declares.
    void addClosingFindings() {
        if (!headerSeen_)
            addFinding(1, 0, FindingKind::NoPlaylistHeader, TextRef{});
        if (out_.encoding == TextEncoding::Windows1251)
            addFinding(
                1, 0, FindingKind::Windows1251,
                out_.texts.add(QStringLiteral("другие программы могут показать названия неверно")));
        if (!order_.together && order_.titleAfterFiles > 0)
            addFinding(order_.titleAfterFiles, order_.titleAfterFilesNumber,
                       FindingKind::TitlesApart, TextRef{});
        checkEntries();
        checkCount();
    }

    // Each entry on its own, in slices on threads when there are many: the
    // pass reads every entry once, after the last part is placed, so the
    // whole load waits for it. The findings go in in the entries' order.
    void checkEntries() {
        const std::vector<Entry>& entries = out_.entries;
        const std::size_t slices =
            std::min({(entries.size() + kCheckSlice - 1) / kCheckSlice, std::size_t{8},
                      static_cast<std::size_t>(playlist::availableProcessors())});
        if (slices < 2) {
            for (const Entry& entry : entries)
                checkWhole(entry, out_.findings);
            return;
        }
        // Packed as they are found: a file of entries without titles finds one
        // for each entry.
        std::vector<PackedFindings> found(slices);
        const std::size_t per = (entries.size() + slices - 1) / slices;
        playlist::forEachIndex(slices, static_cast<int>(slices), [&](std::size_t i) {
            const std::size_t end = std::min(entries.size(), (i + 1) * per);
            for (std::size_t e = i * per; e < end; ++e)
                checkWhole(entries[e], found[i]);
        });
        for (PackedFindings& slice : found)
            out_.findings.append(std::move(slice), 0, 0);
    }

    template <typename Findings>
    static void checkWhole(const Entry& entry, Findings& out) {
        if (entry.file.present() && entry.file.emptyFile()) {
            out.push_back({entry.file.line, entry.number, FindingKind::NoFilePath, TextRef{}});
        } else if (entry.file.present()) {
            if (!entry.title.present())
                out.push_back({entry.file.line, entry.number, FindingKind::NoTitle, TextRef{}});
        } else {
            // At the entry's first line.
            std::int64_t line = entry.title.line;
            if (entry.length.present() && (line == 0 || entry.length.line < line))
                line = entry.length.line;
            out.push_back({line, entry.number, FindingKind::NoFilePath, TextRef{}});
        }
    }

    void checkCount() {
        if (!out_.numberOfEntries.present())
            return;
        const QByteArrayView written = out_.utf8(out_.numberOfEntries);
        const auto [b, e] = trimmed(written.data(), written.data() + written.size());
        const auto found = static_cast<std::int64_t>(out_.entries.size());
        if (digitsValue(b, e) == found)
            return;
        addFinding(out_.numberOfEntries.line, 0, FindingKind::EntryCountMismatch,
                   out_.texts.add(QStringLiteral("указано %1, найдено %2")
                                      .arg(textFromUtf8(QByteArrayView(b, e - b)))
                                      .arg(found)));
    }

    bool besideList_;
    bool keepFindings_;
    const std::atomic<bool>* cancel_;
    PlaylistEntries out_;
    // The loading thread zeroes the entries it makes room for: their pages are
    // faulted in ahead of it, on a thread of their own.
    playlist::PrefaultAhead entriesAhead_{std::size_t{4} << 20};
    std::int64_t expectedBytes_ = 0;
    std::optional<EntriesPart> onePass_;     // the lines of the one-pass road
    TextPool late_;                          // the details made while placing
    FindingList lateFindings_;               // the findings with those details
    std::vector<std::uint32_t> trackLines_;  // the lines the list takes for titles, when kept
    std::size_t trackCount_ = 0;             // how many there are
    std::int64_t lastNumber_ = 0;            // of the last entry, while they are sorted
    bool unsettled_ = false;                 // entries joined quickly whose fills may not have run
    std::optional<Entry> held_;              // the last entry joined quickly, not yet in its place
    std::size_t heldAt_ = 0;                 // its place
    // What the order of the entries' lines tells, as far as the reading went.
    struct EntryOrder {
        std::int64_t highest = 0;  // the highest entry number so far
        bool outOfOrderSeen = false;
        std::int64_t runNumber = 0;  // the entry of the last entry line, and what of it
        bool runFile = false;        // has come since another entry's line
        bool runTitle = false;
        bool together = false;  // some entry has a file and a title line together
        bool filesSeen = false;
        std::int64_t titleAfterFiles = 0;  // the first title line after the last file line
        std::int64_t titleAfterFilesNumber = 0;
    };

    PlaceTable index_;  // entry numbers to places, once the numbers have gone back
    bool indexed_ = false;
    std::uint32_t last_ = 0;
    bool headerSeen_ = false;
    std::int64_t firstBeforeHeader_ = 0;  // the first line that is neither blank nor header
    EntryOrder order_;
};

EntriesReading::EntriesReading(const std::atomic<bool>* cancel)
    : reader_(std::make_unique<EntriesReader>(false, ReadFindings::Kept, cancel)) {}

EntriesReading::EntriesReading(BesideList, const std::atomic<bool>* cancel)
    : reader_(std::make_unique<EntriesReader>(true, ReadFindings::Kept, cancel)) {}

EntriesReading::~EntriesReading() = default;

playlist::LineConsumer& EntriesReading::consumer() {
    return *reader_;
}

PlaylistEntries EntriesReading::take() {
    return reader_->take();
}

PlaylistEntries readEntries(QByteArrayView bytes, const playlist::ReadOptions& options) {
    playlist::MemorySource source(bytes);
    PlaylistEntries out;
    readEntries(source, out, options);
    return out;
}

int readEntries(playlist::PlaylistSource& source, PlaylistEntries& out,
                const playlist::ReadOptions& options) {
    EntriesReading reading;
    const int error = playlist::readLines(source, reading.consumer(), options);
    out = reading.take();
    return error;
}

QByteArrayView fileNamePart(QByteArrayView path) {
    qsizetype cut = path.size() - 1;
    while (cut >= 0 && path[cut] != '/' && path[cut] != '\\')
        --cut;
    if (cut < 0 || cut == path.size() - 1)
        return path;
    return path.sliced(cut + 1);
}

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat info {};
    if (::stat(playlist::nameBytes(path).constData(), &info) != 0)
        return std::nullopt;
    constexpr std::int64_t kNs = 1'000'000'000;
    return FileStamp{info.st_dev, info.st_ino, info.st_size,
                     info.st_mtim.tv_sec * kNs + info.st_mtim.tv_nsec,
                     info.st_ctim.tv_sec * kNs + info.st_ctim.tv_nsec};
}

// The progress is the end of the furthest piece read, by whichever thread.
WatchedSource::WatchedSource(playlist::PlaylistSource& source, const std::atomic<bool>* cancel,
                             ReadProgress* progress)
    : source_(source), cancel_(cancel), progress_(progress) {
    if (progress_) {
        progress_->bytesRead.store(0, std::memory_order_relaxed);
        progress_->bytesTotal.store(source.expectedSize(), std::memory_order_relaxed);
    }
}

QByteArrayView WatchedSource::read(std::int64_t offset, qsizetype n, playlist::ReadBuffer& buffer,
                                   int& error) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
        error = ECANCELED;
        return {};
    }
    const QByteArrayView bytes = source_.read(offset, n, buffer, error);
    if (progress_) {
        // A file that grew since it was opened shows as full, not beyond.
        const std::int64_t end =
            std::min<std::int64_t>(offset + bytes.size(), source_.expectedSize());
        std::int64_t seen = progress_->bytesRead.load(std::memory_order_relaxed);
        while (seen < end &&
               !progress_->bytesRead.compare_exchange_weak(seen, end, std::memory_order_relaxed)) {
        }
    }
    return bytes;
}

EntriesLoad readEntriesFile(const QString& path, const std::atomic<bool>* cancel,
                            ReadProgress* progress) {
    return readEntriesFile(path, cancel, progress, ReadFindings::Kept);
}

EntriesLoad readEntriesFile(const QString& path, const std::atomic<bool>* cancel,
                            ReadProgress* progress, ReadFindings findings) {
    EntriesLoad load;
    load.stamp = fileStamp(path).value_or(FileStamp{});
    playlist::OpenedPlaylist file = playlist::openPlaylistSource(path);
    if (!file.source) {
        load.error = loadFailureText(path, file.reason);
        return load;
    }
    // The entry reading stops itself on a cancel, between lines.
    std::optional<WatchedSource> counted;
    if (progress)
        counted.emplace(*file.source, nullptr, progress);
    playlist::PlaylistSource& source = counted ? *counted : *file.source;
    EntriesReader reader(false, findings, cancel);
    try {
        if (const int error = playlist::readLines(source, reader); error != 0) {
            load.error = loadFailureText(path, playlist::readErrorReason(error));
            return load;
        }
    } catch (const ReadingCancelled&) {
        return load;
    } catch (const std::bad_alloc&) {
        load.error = playlist::outOfMemoryText(path);
        return load;
    }
    load.entries = reader.take();
    return load;
}

}  // namespace korvelin::entries
