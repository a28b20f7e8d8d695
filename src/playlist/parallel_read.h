#pragma once

#include <cstdint>

namespace korvelin {

class PlaylistReader;
class PlaylistSource;

// Inputs from this size on are read on several threads.
constexpr std::int64_t kParallelMinBytes = 1 << 20;

// How a large playlist is read on several threads. Zero picks from the
// machine and the size; tests force many small chunks on small inputs.
struct ReadOptions {
    int threads = 0;                            // worker threads; 1 reads on the calling thread
    std::int64_t chunkBytes = 0;                // the size of the chunks the bytes are cut in
    std::int64_t minBytes = kParallelMinBytes;  // the smallest input read on threads
};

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
