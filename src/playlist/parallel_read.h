#pragma once

#include "line_reading.h"

#include <cstdint>

namespace korvelin {

class PlaylistReader;

struct ParallelRead {
    std::int64_t bytesRead = 0;  // the bytes fed to the reader; the rest is the caller's
    bool textOk = true;          // false when they were not UTF-8 in UTF-8 mode
    int error = 0;               // the errno of a failed read
};

// Reads the bytes the source is expected to hold into the reader: cut into
// chunks, each chunk's whole lines classified on a worker thread into a part,
// the parts and the lines across chunk ends added on this thread in file
// order. Reads nothing when the input is small, when one thread is all there
// is, or when no thread can be started. Every thread is joined before it
// returns or throws (std::bad_alloc from a worker comes out here).
ParallelRead readInParallel(PlaylistSource& source, const ReadOptions& options,
                            PlaylistReader& reader);

}  // namespace korvelin
