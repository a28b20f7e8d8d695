/*
 * Runs one reading of a source through a PlaylistLoader, paired with a second consumer when one is
 * given, and takes the finished playlist from the loader.
 */
#include "playlist_reader.h"

#include "playlist_builder.h"

namespace korvelin::playlist {

int readPlaylist(PlaylistSource& source, LoadedPlaylist& out, const ReadOptions& options,
                 LineConsumer* alongside) {
    PlaylistLoader loader;
    int error = 0;
    if (alongside) {
        PairedConsumer both(loader, *alongside);
        error = readLines(source, both, options);
    } else {
        error = readLines(source, loader, options);
    }
    // Leaving before the assignment keeps whatever out held when the reading fails.
    if (error != 0)
        return error;
    out = loader.take();
    return 0;
}

LoadedPlaylist parsePlaylist(QByteArrayView bytes, const ReadOptions& options) {
    MemorySource source(bytes);
    LoadedPlaylist result;
    readPlaylist(source, result, options);
    return result;
}

}  // namespace korvelin::playlist
