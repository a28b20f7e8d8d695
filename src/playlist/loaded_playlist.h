#pragma once

#include "bulk_memory.h"
#include "playlist_data.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvelin {

struct PlaylistStats {
    std::int64_t totalLen = 0;
    std::int32_t trackCnt = 0;
    std::int32_t minLen = 0;  // 0 with no counted length
    std::int32_t maxLen = 0;
};

// The pure result of reading one playlist: what a load applies to the window.
struct LoadedPlaylist {
    std::shared_ptr<const PlaylistRows> rows;
    PlaylistStats stats;
    std::optional<QString> caption;  // from the last playlist-name line
    std::int64_t visibleRow = -1;    // the last version row, scrolled into view
    std::int64_t lastRow = -1;       // the row added last
};

enum class TextEncoding { Utf8, Windows1251 };

// Builds a loaded playlist from UTF-8 lines, one line at a time.
class PlaylistBuilder {
  public:
    PlaylistBuilder();
    void addLine(const char* begin, const char* end);
    // Makes room for what is there so far times factor, so that a large load
    // grows its storage once instead of by doubling.
    void reserveScaled(double factor);
    LoadedPlaylist finish();

  private:
    void addRow(RowKind kind, std::int32_t number);
    void addCell(const char* begin, const char* end);
    void countLength(double seconds);

    std::shared_ptr<PlaylistRows> rows_;
    PagePrefault prefault_;  // after rows_, so it is joined before they go
    PlaylistStats stats_;
    bool anyLengthCounted_ = false;
    std::optional<QString> caption_;
    std::int64_t visibleRow_ = -1;
};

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

  private:
    bool feedPiece(QByteArrayView bytes);
    bool processLines(const char* begin, const char* end);
    bool acceptText(const char* begin, const char* end);

    TextEncoding encoding_;
    PlaylistBuilder builder_;
    QByteArray carry_;      // an unfinished last line
    QByteArray converted_;  // scratch for Windows-1251 input
    std::int64_t expectedSize_ = 0;
    std::int64_t fedSize_ = 0;
    bool reserved_ = false;
};

// Decodes (valid UTF-8 as UTF-8, anything else as Windows-1251) and reads a
// whole playlist held in memory.
LoadedPlaylist parsePlaylist(QByteArrayView bytes);

// Appends Windows-1251 text to a UTF-8 buffer, one byte being one character.
void appendWindows1251AsUtf8(QByteArray& out, QByteArrayView in);

}  // namespace korvelin
