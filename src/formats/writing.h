#pragma once

// What every writer of a format shares: the entries' texts as valid UTF-8,
// the length a new file gives, and an entry's place as seen from the new
// file's folder.

#include "entries/location.h"
#include "entries/playlist_entries.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvelin::formats {

// A text's bytes as QString gives them back: plain UTF-8 as it is, anything
// else through QString, with U+FFFD where the list shows it. scratch holds
// the bytes in that case.
QByteArrayView validUtf8(QByteArrayView utf8, QByteArray& scratch);
void appendText(QByteArray& out, QByteArrayView utf8);
// Whether the bytes are valid UTF-8.
bool isValidText(QByteArrayView utf8);

// While one lives, bytes of its thread's writing that lie within its range
// and start and end between characters are known to be valid UTF-8 without
// a check of their own, when the range was: a block's texts are checked at
// once rather than one at a time.
class CheckedBytes {
  public:
    CheckedBytes(const char* begin, const char* end);
    ~CheckedBytes();
    CheckedBytes(const CheckedBytes&) = delete;
    CheckedBytes& operator=(const CheckedBytes&) = delete;
};

// The length the new file gives for a length line's text: the seconds the
// list counts (length_rules.h), a plain value as written without its blanks;
// none where the list counts none (a stream's -1, a value beyond 32 bits).
std::optional<QByteArray> lengthBytes(QByteArrayView written);

// The milliseconds of the length lengthBytes gives for a length line's text,
// rounded; none where it gives none or beyond 64 bits.
std::optional<qint64> lengthMilliseconds(QByteArrayView written);

// One entry's bytes gathered as views and appended to the block with one
// growth: the block's own checks on every append cost more than the copies.
// Every view must stay valid until appendTo.
class EntryBytes {
  public:
    void add(QByteArrayView bytes) {
        Q_ASSERT(count_ < kMaxParts);
        parts_[count_++] = bytes;
        size_ += bytes.size();
    }
    // n in decimal, as QByteArray::number writes it, kept here until appendTo.
    QByteArrayView number(std::int64_t n);
    // The length lengthBytes gives; false, and nothing added, for none.
    bool addLength(QByteArrayView written);
    // Appends the parts to out and starts again.
    void appendTo(QByteArray& out);

  private:
    static constexpr int kMaxParts = 16;
    static constexpr int kMaxNumbers = 4;
    QByteArrayView parts_[kMaxParts];
    char numbers_[kMaxNumbers][24];
    int count_ = 0;
    int numberCount_ = 0;
    qsizetype size_ = 0;
};

// What every writer reads of the entries, shared by the threads: nothing in
// it changes while they write.
class EntryText {
  public:
    // Folders are absolute: the one of the playlist the entries were read
    // from, and the one of the new file.
    EntryText(const entries::PlaylistEntries& entries, const QString& playlistFolder,
              const QString& targetFolder);

    const entries::PlaylistEntries& entries() const { return entries_; }
    QByteArrayView utf8(const entries::EntryValue& value) const { return entries_.utf8(value); }

    static bool hasFile(const entries::PlaylistEntries& entries, const entries::Entry& entry) {
        return entry.file.present() && !entries.utf8(entry.file).isEmpty();
    }
    bool hasFile(const entries::Entry& entry) const { return hasFile(entries_, entry); }

    // The file as the new file writes it: a relative path still names the
    // same file from the new folder; anything else as written. The bytes are
    // the entry's, or in scratch.
    QByteArrayView file(const entries::Entry& entry, QByteArray& scratch) const;

    // The entry's place as a URI, from its bytes: a percent escape of bytes
    // that are no UTF-8 names them still.
    void appendUri(QByteArray& out, const entries::Entry& entry) const;

  private:
    const entries::PlaylistEntries& entries_;
    QByteArray from_;  // the playlist's folder as its name's bytes, as the check takes it
    entries::RelativePaths to_;
};

}  // namespace korvelin::formats
