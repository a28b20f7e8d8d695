#pragma once

#include "loaded_playlist.h"
#include "parallel_read.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvelin {

// Files above this size are refused before anything is read: a playlist of a
// million tracks is some 150 MB.
constexpr std::int64_t kMaxPlaylistFileBytes = std::int64_t{1} << 30;

struct FileLoad {
    std::optional<LoadedPlaylist> playlist;
    QString error;  // the message for the user when there is no playlist
};

// Reads the playlist at a path. Only regular files are opened; nothing blocks
// on a pipe and no device is opened. The bytes are read in pieces and never
// held whole.
FileLoad readPlaylistFile(const QString& path, const ReadOptions& options = {});

}  // namespace korvelin
