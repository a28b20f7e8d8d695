#pragma once

#include "line_reading.h"
#include "loaded_playlist.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin::playlist {

// Files above this size are refused before anything is read: a playlist of a
// million tracks is some 150 MB.
constexpr std::int64_t kMaxPlaylistFileBytes = std::int64_t{1} << 30;

struct FileLoad {
    std::optional<LoadedPlaylist> playlist;
    QString error;  // the message for the user when there is no playlist
};

// A playlist file opened for reading, or the reason in Russian why it cannot
// be: only a regular file no larger than kMaxPlaylistFileBytes is opened, and
// nothing blocks on a pipe or opens a device.
struct OpenedPlaylist {
    std::unique_ptr<PlaylistSource> source;
    QString reason;
};
OpenedPlaylist openPlaylistSource(const QString& path);

// The reason for an errno of reading, in Russian.
QString readErrorReason(int error);

// The message for the user when a file cannot be loaded.
QString loadFailureText(const QString& path, const QString& reason);

// The message for the user when memory ran out reading a file.
QString outOfMemoryText(const QString& path);

// Reads the playlist at a path. Only regular files are opened; nothing blocks
// on a pipe and no device is opened. The bytes are read in pieces and never
// held whole.
// alongside, when given, takes the same lines in the same reading.
FileLoad readPlaylistFile(const QString& path, const ReadOptions& options = {},
                          LineConsumer* alongside = nullptr);

}  // namespace korvelin::playlist
