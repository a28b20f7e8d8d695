#include "chunked_read.h"

namespace korvelin {

ChunkedRead readInChunks(PlaylistSource&, const ReadOptions&, TextEncoding, LineConsumer&,
                         LineCutter&) {
    return {};
}

}  // namespace korvelin
