#pragma once

#include "line_reading.h"
#include "loaded_playlist.h"

#include <QByteArrayView>

namespace korvelin::playlist {

// Reads a whole playlist into the list's rows and statistics: as UTF-8 when
// every byte of it is UTF-8, else as Windows-1251, which accepts every byte.
// 0, or the errno of a failed read, and then out is left as it was.
// alongside, when given, takes the same lines in the same reading.
int readPlaylist(PlaylistSource& source, LoadedPlaylist& out, const ReadOptions& options = {},
                 LineConsumer* alongside = nullptr);

// Reads a whole playlist held in memory.
LoadedPlaylist parsePlaylist(QByteArrayView bytes, const ReadOptions& options = {});

}  // namespace korvelin::playlist
