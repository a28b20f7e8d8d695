#pragma once

#include "line_reading.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace korvelin::playlist {

// Cuts bytes fed in pieces of any size into lines for a consumer, holding the
// line that a piece leaves open for the next. In UTF-8 it checks the bytes
// before any line of them goes on.
class LineCutter {
  public:
    LineCutter(TextEncoding encoding, LineConsumer& consumer)
        : encoding_(encoding), consumer_(consumer) {}
    // False once the bytes have turned out not to be UTF-8 in UTF-8 mode.
    bool feed(QByteArrayView bytes);
    // Hands on the open last line, if any.
    bool finish();

  private:
    bool pass(const char* begin, const char* end);

    TextEncoding encoding_;
    LineConsumer& consumer_;
    QByteArray carry_;
};

struct ChunkedRead {
    std::int64_t bytesRead = 0;  // the bytes read on threads; the rest is the caller's
    bool textOk = true;          // false when they were not UTF-8 in UTF-8 mode
    int error = 0;               // the errno of a failed read
};

// The chunked road: reads the bytes the source is expected to hold on worker
// threads into the consumer's parts, stitched in file order, and feeds the
// line the last chunk leaves open to the cutter. Reads nothing when the input
// is small, when one thread is all there is, when the consumer has no parts or
// when no thread can be started. Every thread is joined, or a kept one idle
// again, before it returns or throws.
ChunkedRead readInChunks(PlaylistSource& source, const ReadOptions& options, TextEncoding encoding,
                         LineConsumer& consumer, LineCutter& cutter);

}  // namespace korvelin::playlist
