#pragma once

#include "loaded_playlist.h"
#include "parallel_read.h"
#include "playlist_builder.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace korvelin {

// Cuts bytes into lines (CR, LF and CR LF all end one) and feeds them to a
// builder, in pieces of any size. In UTF-8 mode it checks the bytes as it goes.
class PlaylistReader {
  public:
    explicit PlaylistReader(TextEncoding encoding);
    // The number of bytes that will be fed, when known; storage is then sized
    // once, from the first few hundred kilobytes.
    void setExpectedSize(std::int64_t bytes) { expectedSize_ = bytes; }
    // False once the bytes have turned out not to be UTF-8 in UTF-8 mode.
    bool feed(QByteArrayView bytes);
    bool finish();
    LoadedPlaylist take() { return builder_.finish(); }

    TextEncoding encoding() const { return encoding_; }
    // For a reading in parts (readInParallel): the builder the parts go to,
    // and the count of the bytes they came from, in place of feeding them.
    PlaylistBuilder& builderForParts() { return builder_; }
    void countPartBytes(std::int64_t bytes) { fedSize_ += bytes; }

  private:
    bool feedPiece(QByteArrayView bytes);
    bool processLines(const char* begin, const char* end);
    void sizeStorage();

    TextEncoding encoding_;
    PlaylistBuilder builder_;
    QByteArray carry_;  // an unfinished last line
    std::int64_t expectedSize_ = 0;
    std::int64_t fedSize_ = 0;
    bool reserved_ = false;
};

// Checks whole lines [begin, end) in UTF-8 mode and feeds them to a builder;
// false if they are not UTF-8.
bool cutLines(const char* begin, const char* end, PlaylistBuilder& builder);

// Reads a whole playlist: as UTF-8 when every byte of it is UTF-8, else as
// Windows-1251, which accepts every byte. 0, or the errno of a failed read.
int readPlaylist(PlaylistSource& source, LoadedPlaylist& out, const ReadOptions& options = {});

// Reads a whole playlist held in memory.
LoadedPlaylist parsePlaylist(QByteArrayView bytes, const ReadOptions& options = {});

}  // namespace korvelin
