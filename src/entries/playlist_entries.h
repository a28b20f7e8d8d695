#pragma once

// The entries of a playlist as the PLS format defines them, read from the
// same bytes as the list, in the same reading, through the reader's seam
// (line_reading.h): FileN, TitleN and LengthN grouped by N, keys in any letter
// case, every line with its number. The list keeps its own rules; nothing here
// changes them.

#include "findings.h"
#include "playlist/line_reading.h"
#include "text_pool.h"
#include "track_entry_join.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace korvelin::entries {

// Set in TextRef::size for a title kept in the list's titles
// (PlaylistEntries::listTitles), whose offset is then the track from 0.
inline constexpr std::uint32_t kListTitleRef = std::uint32_t{1} << 31;

// One key line's value: the text after the first '=', exactly as written, in
// the pool of its PlaylistEntries (TextPool::addValue, which keeps the length
// there), or a title the list holds too, or the name of a file value. Read it
// through PlaylistEntries::utf8 and text.
struct EntryValue {
    // Where the value's bytes start in the pool, with one of these set: a
    // title in the list's titles (the rest is the track from 0), or the
    // part of the file value there after its last separator. An empty value
    // has the second set too, its part as empty, so that an empty file is
    // known without reading the pool.
    static constexpr std::uint32_t kListTitle = std::uint32_t{1} << 31;
    static constexpr std::uint32_t kFileName = std::uint32_t{1} << 30;
    // The highest place a value can start at, beside the two.
    static constexpr std::uint32_t kMaxPlace = kFileName - 1;

    std::uint32_t text = 0;
    // From 1; 0 when there is no such line. A file read is at most 1 GiB, so
    // its lines fit 32 bits: a million entries hold three each.
    std::uint32_t line = 0;

    EntryValue() = default;
    // value is of TextPool::addValue, or has kListTitleRef set.
    EntryValue(TextRef value, std::int64_t lineNumber)
        : text(placeOf(value)), line(static_cast<std::uint32_t>(lineNumber)) {}
    bool present() const { return line > 0; }
    bool inList() const { return (text & kListTitle) != 0; }
    // Of a file value, which fileNameOf never makes: whether it is empty.
    bool emptyFile() const { return (text & kFileName) != 0; }
    // The list's track from 0, of a title in the list's titles.
    std::uint32_t track() const { return text & ~kListTitle; }
    // The value moved into a whole reading whose pool and list titles hold
    // those before it: poolBase bytes and trackBase titles.
    EntryValue moved(std::uint32_t poolBase, std::uint32_t trackBase) const {
        EntryValue v = *this;
        if (inList()) {
            v.text += trackBase;
        } else {
            if (poolBase > kMaxPlace - (text & kMaxPlace))
                throw std::bad_alloc();
            v.text += poolBase;
        }
        return v;
    }
    // The title players give an entry without one: its file's name.
    static EntryValue fileNameOf(const EntryValue& file, std::int64_t lineNumber) {
        EntryValue v;
        v.text = file.text | kFileName;
        v.line = static_cast<std::uint32_t>(lineNumber);
        return v;
    }

  private:
    static std::uint32_t placeOf(TextRef value) {
        if (value.size & kListTitleRef)
            return value.offset | kListTitle;
        if (value.offset > kMaxPlace)
            throw std::bad_alloc();
        return value.size == 0 ? value.offset | kFileName : value.offset;
    }
};

// FileN, TitleN and LengthN with one N: the first line of each kind, 32 bytes.
struct Entry {
    std::int64_t number = 0;  // N, from 1
    EntryValue file, title, length;
};
static_assert(sizeof(Entry) == 32);

// The part of a path after its last separator ('/' or '\\'), or all of it:
// how players name an entry that gives no title.
QByteArrayView fileNamePart(QByteArrayView path);

struct PlaylistEntries {
    std::vector<Entry> entries;  // sorted by number
    EntryValue numberOfEntries, version, playlistName;
    playlist::TextEncoding encoding = playlist::TextEncoding::Utf8;
    std::int64_t lfEnds = 0, crlfEnds = 0, crEnds = 0;  // the line ends seen
    std::int64_t lines = 0;
    TrackEntryJoin join;      // which entry is which track of the list
    PackedFindings findings;  // what the reading itself found, in line order
    TextPool texts;           // the values' and the findings' texts
    // The list's rows of the same load, whose titles are the titles of the
    // entries joined to its tracks, so that those are kept once.
    std::shared_ptr<const playlist::PlaylistRows> listTitles;

    // Set in TextRef::size for a title kept in listTitles.
    static constexpr std::uint32_t kListTitle = kListTitleRef;

    // Counts a line's end among the ends seen.
    void countEnd(playlist::LineEnd lineEnd) {
        lfEnds += lineEnd == playlist::LineEnd::Lf;
        crlfEnds += lineEnd == playlist::LineEnd::CrLf;
        crEnds += lineEnd == playlist::LineEnd::Cr;
    }

    QString text(const EntryValue& value) const { return playlist::textFromUtf8(utf8(value)); }
    QByteArrayView utf8(const EntryValue& value) const {
        if (!value.present())
            return {};
        if (value.inList())
            return listTitles->tracks().titleUtf8(static_cast<std::int32_t>(value.track()) + 1);
        const QByteArrayView bytes = texts.value(value.text & EntryValue::kMaxPlace);
        return value.text & EntryValue::kFileName ? fileNamePart(bytes) : bytes;
    }
    QString detail(const Finding& finding) const { return texts.text(finding.detail); }
};

class EntriesReader;

// Whether a reading keeps its findings: a caller that only writes the entries
// wants none, and a file of short lines finds more than its bytes.
enum class ReadFindings { Kept, Dropped };

// What a reading whose cancel flag was set throws.
struct ReadingCancelled {};

// The entry reading as a consumer of lines: on its own (readEntries), or beside
// the list's in one reading of the file (playlist_load.h).
class EntriesReading {
  public:
    // A set cancel flag stops the reading with an exception of its own, which
    // readEntriesFile and loadPlaylistFile take as a cancel.
    explicit EntriesReading(const std::atomic<bool>* cancel = nullptr);
    // Read beside the list's reading of the same lines: a title the list takes
    // is not kept again but read from the list's rows, which the caller sets
    // as PlaylistEntries::listTitles once the list is read.
    struct BesideList {};
    EntriesReading(BesideList, const std::atomic<bool>* cancel = nullptr);
    ~EntriesReading();
    EntriesReading(const EntriesReading&) = delete;
    EntriesReading& operator=(const EntriesReading&) = delete;
    playlist::LineConsumer& consumer();
    // The entries of the reading that finished.
    PlaylistEntries take();

  private:
    std::unique_ptr<EntriesReader> reader_;
};

// Reads the entries from bytes in memory; a large input on threads.
PlaylistEntries readEntries(QByteArrayView bytes, const playlist::ReadOptions& options = {});
// Reads the entries from a source: 0, or the errno of a failed read.
int readEntries(playlist::PlaylistSource& source, PlaylistEntries& out,
                const playlist::ReadOptions& options = {});

// Identifies a file's content as of a moment: what the window keeps from a load
// to tell whether the file changed since.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};
// The stamp of the file at a path, none when stat fails.
std::optional<FileStamp> fileStamp(const QString& path);

struct EntriesLoad {
    std::optional<PlaylistEntries> entries;
    QString error;    // the Russian message of a failed load; empty when cancelled
    FileStamp stamp;  // of the file that was read
};

// How far a reading of a file has come, for a progress bar: written by the
// reading, read from any thread; it never goes back, also when a file is read
// again in another encoding.
struct ReadProgress {
    std::atomic<std::int64_t> bytesRead{0};
    std::atomic<std::int64_t> bytesTotal{0};  // 0 until the file is open
};

// A source that follows another's bytes read into a progress, when given, and
// fails every read after a set cancel flag, when given, with ECANCELED.
class WatchedSource final : public playlist::PlaylistSource {
  public:
    WatchedSource(playlist::PlaylistSource& source, const std::atomic<bool>* cancel,
                  ReadProgress* progress);
    std::int64_t expectedSize() const override { return source_.expectedSize(); }
    QByteArrayView read(std::int64_t offset, qsizetype n, playlist::ReadBuffer& buffer,
                        int& error) override;

  private:
    playlist::PlaylistSource& source_;
    const std::atomic<bool>* cancel_;
    ReadProgress* progress_;
};

// Reads the entries of the file at a path with the refusals of the list's load
// (regular files only, the size limit). A set cancel flag stops the reading:
// no entries and no error. progress, when given, follows the bytes read.
EntriesLoad readEntriesFile(const QString& path, const std::atomic<bool>* cancel = nullptr,
                            ReadProgress* progress = nullptr);
// The same, keeping the findings or none.
EntriesLoad readEntriesFile(const QString& path, const std::atomic<bool>* cancel,
                            ReadProgress* progress, ReadFindings findings);

}  // namespace korvelin::entries
