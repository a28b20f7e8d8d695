#pragma once

// The one load of a playlist of any format, as the window opens it: the
// format by the file's extension (formats.h, readFormatOf), PLS for any
// other name. PLS reads its list and its entries in one reading
// (entries::loadPlaylistFile); every other format reads its entries and makes
// the list's rows from them, the rows taking the titles the reading gathered
// (Format::listReader, rowsTakingTitles).

#include "entries/playlist_load.h"

#include <QString>

namespace korvelin::formats {

// The rows, the entries and the stamp of the file at a path, or the Russian
// message that names it.
entries::PlaylistLoad loadPlaylist(const QString& path);

}  // namespace korvelin::formats
