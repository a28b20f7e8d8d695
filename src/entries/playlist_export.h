#pragma once

// A playlist's entries written in another format, one of formats/formats.h
// that has a writer, streamed in blocks made on threads.
// Relative paths are rewritten from the playlist's folder to the new file's,
// so that they name the same files; absolute paths and addresses are written
// as they are, paths of another system as written.

#include "playlist_entries.h"
#include "safe_write.h"

#include "formats/format.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace korvelin::entries {

// The length the new file gives for a length line's text (formats/writing.h).
std::optional<QString> exportedLength(QByteArrayView written);

// The bytes of the new file into sink as they are made, a large list's on
// threads; nothing more after the sink refused some. Folders as for
// exportEntries. A set cancel flag stops it with an exception, as does a
// failure of memory on any thread.
void writeEntries(const PlaylistEntries& entries, const formats::Format& format,
                  const QString& playlistFolder, const QString& targetFolder, ByteSink& sink,
                  const std::atomic<bool>* cancel = nullptr);

// The bytes of the new file. Folders are absolute: the one of the playlist the
// entries were read from, and the one of the new file. A set cancel flag
// stops it; what it gave then is no file.
QByteArray exportEntries(const PlaylistEntries& entries, const formats::Format& format,
                         const QString& playlistFolder, const QString& targetFolder,
                         const std::atomic<bool>* cancel = nullptr);

// How many lines of the playlist a PLS written from its entries leaves out:
// lines no part of the format, and the later lines of one key and number.
std::int64_t linesNotKept(const PlaylistEntries& entries);

enum class SaveOutcome {
    Saved,
    Cancelled,      // by the flag; nothing written, nothing to say
    Unreadable,     // the playlist could not be read
    OutOfMemory,    // after the reading
    SourceChanged,  // the playlist changed while it was read, or since it was loaded
    WriteFailed,    // the new file was refused or could not be written
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Saved;
    QString error;  // the Russian reason, naming the file; empty when saved or cancelled
};

// Writes entries read from the playlist at sourcePath to targetPath safely: on
// any failure, and on a cancel, what was at targetPath stays byte for byte.
// Relative paths are taken from sourcePath's folder. With loadedStamp, the
// stamp of sourcePath when the entries were read, a target that is that file
// and has changed since is not written over: what changed would be lost.
SaveResult saveEntries(const PlaylistEntries& entries, const QString& sourcePath,
                       const QString& targetPath, const formats::Format& format,
                       const std::atomic<bool>* cancel = nullptr,
                       std::optional<FileStamp> loadedStamp = std::nullopt);

// Reads the entries of the playlist at sourcePath, on threads where it is
// large, and saves them as saveEntries does. progress, when given, follows
// the bytes of the reading.
SaveResult saveEntriesAs(const QString& sourcePath, const QString& targetPath,
                         const formats::Format& format, const std::atomic<bool>* cancel = nullptr,
                         ReadProgress* progress = nullptr);

// Whether two paths name one file, through links and hard links; false when
// either is missing.
bool isSameFile(const QString& a, const QString& b);

}  // namespace korvelin::entries
