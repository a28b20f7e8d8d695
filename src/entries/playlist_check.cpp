#include "playlist_check.h"

#include "location.h"
#include "place_table.h"
#include "playlist/file_names.h"
#include "playlist/processors.h"
#include "playlist/worker_threads.h"
#include "zeroed_array.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

namespace korvelin::entries {

using playlist::TextEncoding;

namespace {

// What the check learnt of one entry's file.
enum class FileState : std::uint8_t {
    NoPath,
    Present,
    Missing,
    Folder,
    NoAccess,
    Address,
    OtherSystem
};

// 12 bytes an entry: what a playlist of short entries keeps most of. Zero
// bytes are an entry without a file, whose record is never written, so that
// entries without files cost no pages of it.
struct Located {
    // Of the cleaned path or the address: the low half, all that the table of
    // repeats takes of a hash.
    std::uint32_t hash;
    // A local path, cleaned, without its first prefixLength bytes: where it
    // starts in the pool (TextPool::addValue), 0 for none.
    std::uint32_t pathAt;
    FileState state;
    // The path's bytes left out: those of the playlist's folder, or of the folder
    // above it, that it starts with, up to a '/'.
    std::uint16_t prefixLength;
};
static_assert(FileState::NoPath == FileState{});
static_assert(sizeof(Located) == 12);

// A located path as a reference to its bytes, for a finding's detail.
TextRef pathOf(const TextPool& pool, const Located& l) {
    return TextRef{l.pathAt, static_cast<std::uint32_t>(pool.value(l.pathAt).size())};
}

// The playlist's folder and a '/': every path kept leaves out a start of it.
QByteArray folderPrefix(const QString& folder) {
    QByteArray prefix = playlist::nameBytes(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    return prefix;
}

// Entries go to workers in blocks of this many, each block's paths into a pool
// of its own.
constexpr std::size_t kBlock = 4096;
// A check that hands its findings on locates this many entries at a time.
constexpr std::size_t kRangeEntries = 64 * kBlock;
// How often, in entries, the steps on one thread look at the cancel flag.
constexpr std::size_t kCancelPoll = 1 << 16;
// Addresses and local paths never equal each other.
constexpr std::uint64_t kAddressSalt = 0x5bd1e9955bd1e995ULL;

// Asks the file system only whether something is at the path, and what.
FileState stateAt(const QByteArray& path, const StatCall& statCall) {
    // A file name cannot hold a NUL, and stat would see a shorter path.
    if (path.contains('\0'))
        return FileState::Missing;
    struct stat info {};
    const int failed =
        statCall ? statCall(path.constData(), &info) : ::stat(path.constData(), &info);
    if (failed != 0) {
        // Refused is not absent: the file may be there for another user.
        // ENAMETOOLONG, ENOTDIR, ELOOP... nothing a player can use.
        return errno == EACCES ? FileState::NoAccess : FileState::Missing;
    }
    // A device or a pipe is something at the path, as a player would find it.
    return S_ISDIR(info.st_mode) ? FileState::Folder : FileState::Present;
}

bool cancelled(const CheckOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// The entries of one range, from first on.
struct EntryRange {
    std::size_t first = 0, count = 0;
};

// Locates and stats the file of every entry of a range on worker threads,
// each block of entries into a pool of its own.
class Locator {
  public:
    // stripFolder: paths are kept without the start they share with the
    // folder, for a check that keeps no finding.
    Locator(const PlaylistEntries& entries, const QString& folder, const CheckOptions& options,
            bool stripFolder, EntryRange range)
        : entries_(entries),
          folder_(playlist::nameBytes(folder)),
          prefix_(stripFolder ? folderPrefix(folder) : QByteArray()),
          options_(options),
          first_(range.first),
          located_(range.count),
          pools_((range.count + kBlock - 1) / kBlock) {}

    // False when cancelled.
    bool run() {
        const int threads =
            options_.threads > 0 ? options_.threads : playlist::availableProcessors();
        playlist::forEachIndex(
            pools_.size(), threads, stop_, [] { return Scratch(); },
            [this](std::size_t block, Scratch& scratch) { locateBlock(block, scratch); });
        return !stop_.load();
    }

    ZeroedArray<Located>& located() { return located_; }
    std::vector<TextPool>& pools() { return pools_; }

  private:
    // What a thread reuses from one entry to the next.
    struct Scratch {
        QByteArray path;
        UpStepMemo memo;
    };

    void locateBlock(std::size_t block, Scratch& scratch) {
        const std::size_t end = std::min(located_.size(), (block + 1) * kBlock);
        for (std::size_t i = block * kBlock; i < end; ++i) {
            // Each stat may take long (a share gone away): a cancel is seen
            // before the next one.
            if (stop_.load(std::memory_order_relaxed))
                return;
            if (cancelled(options_)) {
                stop_ = true;
                return;
            }
            locate(i, pools_[block], scratch.path, scratch.memo);
        }
        report(end - block * kBlock);
    }

    void locate(std::size_t i, TextPool& pool, QByteArray& path, UpStepMemo& memo) {
        const EntryValue& file = entries_.entries[first_ + i].file;
        Located& out = located_[i];
        if (!file.present())
            return;
        const QByteArrayView written = entries_.utf8(file);
        if (written.isEmpty())
            return;
        bool relative = false;
        switch (locateUtf8(written, folder_, path, relative, &memo)) {
            case LocationKind::Local:
                out.hash = static_cast<std::uint32_t>(seededHash(path));
                out.state = stateAt(path, options_.stat);
                // A short entry's path is mostly the folder: kept once, not per entry.
                out.prefixLength = sharedStart(path);
                out.pathAt = pool.addValue(QByteArrayView(path).sliced(out.prefixLength)).offset;
                break;
            case LocationKind::Address:
                out.hash = static_cast<std::uint32_t>(seededHash(written) ^ kAddressSalt);
                out.state = FileState::Address;
                break;
            case LocationKind::OtherSystem:
                out.state = FileState::OtherSystem;
                break;
        }
    }

    // The start of a path it shares with the folder, up to a '/'; the same for
    // equal paths.
    std::uint16_t sharedStart(const QByteArray& path) const {
        const qsizetype n = std::min({path.size(), prefix_.size(), qsizetype{0xFFFF}});
        qsizetype same = 0;
        while (same < n && path[same] == prefix_[same])
            ++same;
        const qsizetype slash = QByteArrayView(path).first(same).lastIndexOf('/');
        return static_cast<std::uint16_t>(slash + 1);
    }

    void report(std::size_t count) {
        const std::int64_t done = static_cast<std::int64_t>(first_) +
                                  done_.fetch_add(static_cast<std::int64_t>(count)) +
                                  static_cast<std::int64_t>(count);
        if (!options_.progress)
            return;
        // One report at a time; a worker that finds another reporting goes on.
        std::unique_lock<std::mutex> lock(progressMutex_, std::try_to_lock);
        if (!lock.owns_lock() || done <= reported_)
            return;
        reported_ = done;
        options_.progress(done, static_cast<std::int64_t>(entries_.entries.size()));
    }

    const PlaylistEntries& entries_;
    const QByteArray folder_;
    const QByteArray prefix_;  // empty: paths kept whole
    const CheckOptions& options_;
    const std::size_t first_;  // the entry of located_[0]
    ZeroedArray<Located> located_;
    std::vector<TextPool> pools_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> done_{0};
    std::mutex progressMutex_;
    std::int64_t reported_ = 0;
};

// The first entry with each cleaned path or address.
class FirstSeen {
  public:
    static constexpr bool kTakesKey = false;  // it reads the located ones
    FirstSeen(const ZeroedArray<Located>& located, const TextPool& paths,
              const PlaylistEntries& entries)
        : located_(located), paths_(paths), entries_(entries), table_(located.size()) {}

    // The place of the first entry like the one at place, which is recorded
    // when it is the first.
    std::uint32_t firstLike(std::uint32_t place, const Located& /*l*/, QByteArrayView /*key*/) {
        return table_.findOrAdd(located_[place].hash, place,
                                [this, place](std::uint32_t seen) { return same(seen, place); });
    }

  private:
    QByteArrayView key(std::uint32_t place) const {
        const Located& l = located_[place];
        return l.state == FileState::Address ? entries_.utf8(entries_.entries[place].file)
                                             : paths_.value(l.pathAt);
    }
    bool same(std::uint32_t a, std::uint32_t b) const {
        const Located& la = located_[a];
        const Located& lb = located_[b];
        // Equal paths leave out equal starts.
        return la.hash == lb.hash &&
               (la.state == FileState::Address) == (lb.state == FileState::Address) &&
               la.prefixLength == lb.prefixLength && key(a) == key(b);
    }

    const ZeroedArray<Located>& located_;
    const TextPool& paths_;
    const PlaylistEntries& entries_;
    PlaceTable table_;
};

// The same for a check that locates its entries a range at a time: only the
// first entry of each path or address is kept, 12 bytes and its key, so that
// a playlist that repeats its files keeps little whatever its length.
class FirstKeys {
  public:
    static constexpr bool kTakesKey = true;
    // Room is reserved for every entry being a first, with its file's bytes
    // and a few more as its key: pages never written cost nothing, and the
    // keys of many distinct files are never copied on growing.
    explicit FirstKeys(const PlaylistEntries& entries) : table_(entries.entries.size()) {
        firsts_.reserve(entries.entries.size());
        constexpr std::size_t kMostReserved = std::size_t{1} << 31;
        keys_.reserve(
            std::min(entries.texts.byteSize() + 8 * entries.entries.size(), kMostReserved));
    }

    std::uint32_t firstLike(std::uint32_t place, const Located& l, QByteArrayView key) {
        // The key as compared: whether an address, the start left out, the rest.
        key_.resize(0);
        key_.append(l.state == FileState::Address ? 'a' : 'p');
        key_.append(static_cast<char>(l.prefixLength >> 8));
        key_.append(static_cast<char>(l.prefixLength & 0xFF));
        key_.append(key);
        const auto next = static_cast<std::uint32_t>(firsts_.size());
        const std::uint32_t k = table_.findOrAdd(l.hash, next, [this, &l](std::uint32_t seen) {
            return firsts_[seen].hash == l.hash && keys_.value(firsts_[seen].keyAt) == key_;
        });
        if (k == next)
            firsts_.push_back({l.hash, keys_.addValue(QByteArrayView(key_)).offset, place});
        return firsts_[k].place;
    }

  private:
    struct First {
        std::uint32_t hash, keyAt, place;
    };
    std::vector<First> firsts_;
    TextPool keys_;
    PlaceTable table_;
    QByteArray key_;
};

FindingKind missingKind(FileState state) {
    switch (state) {
        case FileState::Folder:
            return FindingKind::FolderNotFile;
        case FileState::NoAccess:
            return FindingKind::NoAccess;
        default:
            return FindingKind::FileNotFound;
    }
}

LineEnds lineEndsOf(const PlaylistEntries& entries) {
    const int kinds = (entries.lfEnds > 0) + (entries.crlfEnds > 0) + (entries.crEnds > 0);
    if (kinds == 0)
        return LineEnds::None;
    if (kinds > 1)
        return LineEnds::Mixed;
    return entries.lfEnds > 0 ? LineEnds::Lf
                              : (entries.crlfEnds > 0 ? LineEnds::CrLf : LineEnds::Cr);
}

// Keeps the check's own findings, their details in the result's pool.
class KeptFindings {
  public:
    // prefix: what paths kept without the folder lack.
    KeptFindings(CheckResult& result, FindingList& findings, QByteArray prefix = {})
        : result_(result), findings_(findings), prefix_(std::move(prefix)) {}
    // detail is a path located into paths.
    void takePath(const Finding& finding, std::uint16_t prefixLength, const TextPool& paths) {
        if (prefixLength == 0 && &paths == &result_.texts)
            return take(finding);
        whole_ = prefix_.first(prefixLength);
        whole_.append(paths.utf8(finding.detail));
        take(finding, whole_);
    }
    // detail is already in the result's pool.
    void take(const Finding& finding) { findings_.push_back(finding); }
    // detail must be copied there.
    void take(Finding finding, QByteArrayView detail) {
        finding.detail = result_.texts.add(detail);
        findings_.push_back(finding);
    }

  private:
    CheckResult& result_;
    FindingList& findings_;
    const QByteArray prefix_;
    QByteArray whole_;
};

// Hands findings on in line order, the reading's merged in: at one place in the
// order the reading's come first, as in the kept findings.
class HandedFindings {
  public:
    HandedFindings(const CheckResult& result, const PlaylistEntries& entries,
                   const FindingSink& sink, QByteArray prefix)
        : result_(result), entries_(entries), sink_(sink), prefix_(std::move(prefix)) {}
    void takePath(const Finding& finding, std::uint16_t prefixLength, const TextPool& paths) {
        if (prefixLength == 0)
            return take(finding, paths.utf8(finding.detail));
        whole_.resize(0);  // keeps its room
        whole_.append(QByteArrayView(prefix_).first(prefixLength));
        whole_.append(paths.utf8(finding.detail));
        take(finding, whole_);
    }
    void take(const Finding& finding) { take(finding, result_.texts.utf8(finding.detail)); }
    void take(const Finding& finding, QByteArrayView detail) {
        for (; read_ != entries_.findings.end() && !lineOrder(finding, *read_); ++read_)
            handOn(*read_, entries_.texts.utf8(read_->detail));
        handOn(finding, detail);
    }
    // The reading's findings after the last of the check's own.
    void finish() {
        for (; read_ != entries_.findings.end(); ++read_)
            handOn(*read_, entries_.texts.utf8(read_->detail));
    }
    std::int64_t count() const { return count_; }
    std::int64_t readDifferently() const { return readDifferently_; }

  private:
    void handOn(const Finding& finding, QByteArrayView detail) {
        ++count_;
        readDifferently_ += readsDifferently(finding.kind) ? 1 : 0;
        sink_(finding, detail);
    }

    const CheckResult& result_;
    const PlaylistEntries& entries_;
    const FindingSink& sink_;
    const QByteArray prefix_;
    QByteArray whole_;
    PackedFindings::const_iterator read_ = entries_.findings.begin();
    std::int64_t count_ = 0;
    std::int64_t readDifferently_ = 0;
};

// The check's own findings, in entry order, and the counts; false when cancelled.
// What the judging of one range passes on to the next.
struct Judged {
    TextRef backslashDetail;
    // Repeats of one entry come in runs: their detail is kept once a run.
    std::uint32_t lastFirst = 0;
    TextRef lastFirstDetail;
};

// The check's own findings of a range of entries located into located, their
// paths in paths, in entry order, and the counts; false when cancelled.
template <typename First, typename Out>
bool judge(const PlaylistEntries& entries, EntryRange range, const ZeroedArray<Located>& located,
           const TextPool& paths, First& firstSeen, const CheckOptions& options,
           CheckResult& result, Judged& judged, Out& out) {
    TextRef& backslashDetail = judged.backslashDetail;
    std::uint32_t& lastFirst = judged.lastFirst;
    TextRef& lastFirstDetail = judged.lastFirstDetail;
    for (std::size_t at = 0; at < located.size(); ++at) {
        const std::size_t i = range.first + at;
        if (i % kCancelPoll == 0 && cancelled(options))
            return false;
        const Entry& entry = entries.entries[i];
        const Located& l = located[at];
        const std::int64_t line = entry.file.line;
        switch (l.state) {
            case FileState::NoPath:
                continue;
            case FileState::OtherSystem:
                ++result.otherSystem;
                out.take({line, entry.number, FindingKind::OtherSystemPath, TextRef{}},
                         entries.utf8(entry.file));
                continue;
            case FileState::Address:
                ++result.addresses;
                break;
            case FileState::Present:
                ++result.filesPresent;
                break;
            case FileState::Missing:
            case FileState::Folder:
            case FileState::NoAccess:
                ++result.filesMissing;
                out.takePath({line, entry.number, missingKind(l.state), pathOf(paths, l)},
                             l.prefixLength, paths);
                break;
        }
        // Here a backslash separates folders; other players look for a
        // name with a backslash in it.
        if (l.state != FileState::Address && entries.utf8(entry.file).contains('\\')) {
            if (!backslashDetail.size)
                backslashDetail =
                    result.texts.add(QStringLiteral("другие программы ищут файл с \\ в имени"));
            out.take({line, entry.number, FindingKind::BackslashInPath, backslashDetail});
        }
        QByteArrayView key;
        if constexpr (First::kTakesKey)
            key = l.state == FileState::Address ? entries.utf8(entry.file) : paths.value(l.pathAt);
        const std::uint32_t first = firstSeen.firstLike(static_cast<std::uint32_t>(i), l, key);
        if (first != i) {
            ++result.repeats;
            if (!lastFirstDetail.size || first != lastFirst) {
                lastFirst = first;
                lastFirstDetail = result.texts.add(
                    QStringLiteral("как запись %1").arg(entries.entries[first].number));
            }
            out.take({line, entry.number, FindingKind::RepeatedEntry, lastFirstDetail});
        }
    }
    return true;
}

// Whether the entries' file lines ascend, so that the check's own findings
// come in line order as they are made.
bool fileLinesAscend(const PlaylistEntries& entries) {
    std::int64_t last = 0;
    for (const Entry& entry : entries.entries) {
        if (!entry.file.present())
            continue;
        if (entry.file.line < last)
            return false;
        last = entry.file.line;
    }
    return true;
}

// What the result tells of the whole file.
void describeFile(const PlaylistEntries& entries, CheckResult& result) {
    result.entries = static_cast<std::int64_t>(entries.entries.size());
    result.encoding = entries.encoding;
    result.lineEnds = lineEndsOf(entries);
}

// Locates the file of every entry of a range into located, the cleaned paths
// into paths; false when cancelled.
bool locateRange(const PlaylistEntries& entries, const QString& playlistFolder,
                 const CheckOptions& options, bool stripFolder, EntryRange range, TextPool& paths,
                 ZeroedArray<Located>& located) {
    Locator locator(entries, playlistFolder, options, stripFolder, range);
    if (!locator.run())
        return false;
    // One pool for the range, so that the findings of missing files point at
    // its paths instead of holding copies.
    located = std::move(locator.located());
    std::size_t pathBytes = 0;
    for (const TextPool& pool : locator.pools())
        pathBytes += pool.byteSize();
    // One block's pool is taken as it is: a single long path is not copied again.
    std::size_t firstCopied = 0;
    if (locator.pools().size() == 1) {
        paths = std::move(locator.pools().front());
        firstCopied = 1;
    } else {
        paths.reserve(pathBytes);
    }
    for (std::size_t block = firstCopied; block < locator.pools().size(); ++block) {
        TextPool& pool = locator.pools()[block];
        const std::uint32_t base = paths.append(pool);
        pool = TextPool();
        const std::size_t end = std::min(located.size(), (block + 1) * kBlock);
        // Only records with a path are written: the others' pages stay untouched.
        for (std::size_t i = block * kBlock; i < end; ++i) {
            if (located[i].pathAt != 0)
                located[i].pathAt += base;
        }
    }
    return true;
}

}  // namespace

QStringList summaryLines(const CheckResult& result, std::optional<std::int32_t> listTracks) {
    QString ends;
    switch (result.lineEnds) {
        case LineEnds::None:
            ends = QStringLiteral("нет");
            break;
        case LineEnds::Lf:
            ends = QStringLiteral("LF");
            break;
        case LineEnds::CrLf:
            ends = QStringLiteral("CR LF");
            break;
        case LineEnds::Cr:
            ends = QStringLiteral("CR");
            break;
        case LineEnds::Mixed:
            ends = QStringLiteral("смешанные");
            break;
    }
    QStringList lines{QStringLiteral("Записей: %1").arg(result.entries)};
    if (listTracks)
        lines << QStringLiteral("Треков в списке: %1").arg(*listTracks);
    lines << QStringLiteral("Файлов на месте: %1").arg(result.filesPresent)
          << QStringLiteral("Файлов нет: %1").arg(result.filesMissing)
          << QStringLiteral("Потоков и адресов: %1").arg(result.addresses)
          << QStringLiteral("Путей другой системы: %1").arg(result.otherSystem)
          << QStringLiteral("Повторов: %1").arg(result.repeats)
          << QStringLiteral("Замечаний: %1").arg(result.findingCount)
          << QStringLiteral("Другие программы прочтут иначе: %1").arg(result.readDifferently)
          << (result.encoding == TextEncoding::Utf8 ? QStringLiteral("Кодировка: UTF-8")
                                                    : QStringLiteral("Кодировка: Windows-1251"))
          << QStringLiteral("Концы строк: %1").arg(ends);
    return lines;
}

std::optional<CheckResult> checkPlaylist(const PlaylistEntries& entries,
                                         const QString& playlistFolder,
                                         const CheckOptions& options) {
    CheckResult result;
    describeFile(entries, result);
    const EntryRange all{0, entries.entries.size()};
    ZeroedArray<Located> located;
    // The window keeps every finding, and its paths point into the located ones.
    if (!locateRange(entries, playlistFolder, options, false, all, result.texts, located))
        return std::nullopt;
    FindingList own;
    KeptFindings kept(result, own);
    FirstSeen firstSeen(located, result.texts, entries);
    Judged judged;
    if (!judge(entries, all, located, result.texts, firstSeen, options, result, judged, kept))
        return std::nullopt;
    located = {};
    own.sortByLine();

    // The reading's findings merged in, their details into the result's pool.
    result.findings.appendMerged(std::move(own), entries.findings, [&](Finding finding) {
        finding.detail = result.texts.add(entries.texts.utf8(finding.detail));
        return finding;
    });
    result.findingCount = static_cast<std::int64_t>(result.findings.size());
    result.readDifferently =
        std::count_if(result.findings.begin(), result.findings.end(),
                      [](const Finding& finding) { return readsDifferently(finding.kind); });
    if (options.progress)
        options.progress(result.entries, result.entries);
    return result;
}

std::optional<CheckResult> checkPlaylist(const PlaylistEntries& entries,
                                         const QString& playlistFolder, const FindingSink& sink,
                                         const CheckOptions& options) {
    CheckResult result;
    describeFile(entries, result);
    const QByteArray prefix = folderPrefix(playlistFolder);
    HandedFindings handed(result, entries, sink, prefix);
    Judged judged;
    if (fileLinesAscend(entries)) {
        // The findings go as they are made, so the entries are located and
        // judged a range at a time, and only the first of each path is kept.
        // A single range keeps its located paths to the end and finds the
        // first among them: no key is copied, so one long path is held twice,
        // not four times.
        const std::size_t count = entries.entries.size();
        std::optional<FirstKeys> firsts;
        if (count > kRangeEntries)
            firsts.emplace(entries);
        for (std::size_t first = 0; first < count; first += kRangeEntries) {
            const EntryRange range{first, std::min(kRangeEntries, count - first)};
            TextPool paths;
            ZeroedArray<Located> located;
            if (!locateRange(entries, playlistFolder, options, true, range, paths, located))
                return std::nullopt;
            const auto judgeBy = [&](auto& firstOf) {
                return judge(entries, range, located, paths, firstOf, options, result, judged,
                             handed);
            };
            bool done = false;
            if (firsts) {
                done = judgeBy(*firsts);
            } else {
                FirstSeen seen(located, paths, entries);
                done = judgeBy(seen);
            }
            if (!done)
                return std::nullopt;
        }
    } else {
        // Entries out of line order: their findings are kept and sorted first.
        const EntryRange all{0, entries.entries.size()};
        ZeroedArray<Located> located;
        if (!locateRange(entries, playlistFolder, options, true, all, result.texts, located))
            return std::nullopt;
        FindingList own;
        KeptFindings kept(result, own, prefix);
        FirstSeen firstSeen(located, result.texts, entries);
        if (!judge(entries, all, located, result.texts, firstSeen, options, result, judged, kept))
            return std::nullopt;
        located = {};
        own.sortByLine();
        for (const Finding& finding : own)
            handed.take(finding);
    }
    handed.finish();
    result.findingCount = handed.count();
    result.readDifferently = handed.readDifferently();
    if (options.progress)
        options.progress(result.entries, result.entries);
    return result;
}

}  // namespace korvelin::entries
