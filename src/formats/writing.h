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

// n in decimal, as QByteArray::number writes it.
void appendNumber(QByteArray& out, std::int64_t n);

// The length the new file gives for a length line's text: the seconds the
// list counts (length_rules.h), a plain value as written without its blanks;
// none where the list counts none (a stream's -1, a value beyond 32 bits).
std::optional<QByteArray> lengthBytes(QByteArrayView written);
// The same appended to out; false, and nothing appended, for none.
bool appendLength(QByteArray& out, QByteArrayView written);

// The milliseconds of the length lengthBytes gives for a length line's text,
// rounded; none where it gives none or beyond 64 bits.
std::optional<qint64> lengthMilliseconds(QByteArrayView written);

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
    // same file from the new folder; anything else as written.
    void appendFile(QByteArray& out, const entries::Entry& entry) const;

    // The entry's place as a URI, from its bytes: a percent escape of bytes
    // that are no UTF-8 names them still.
    void appendUri(QByteArray& out, const entries::Entry& entry) const;

  private:
    const entries::PlaylistEntries& entries_;
    QByteArray from_;
    QByteArray fromUtf8_;
    entries::RelativePaths to_;
};

}  // namespace korvelin::formats
