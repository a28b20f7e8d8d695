#include "parallel_read.h"

#include "line_ends.h"
#include "playlist_builder.h"
#include "playlist_reader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace korvelin {

namespace {

constexpr int kMaxThreads = 8;

// The processors this process may run on.
int availableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// One chunk of the input and what a worker made of it.
struct Chunk {
    explicit Chunk(TextEncoding encoding) : part(encoding, PlaylistBuilder::Role::Part) {}
    QByteArray buffer;        // the bytes, when the source copies them
    QByteArrayView bytes;     // the chunk as read
    qsizetype firstEnd = -1;  // its first line end, -1 with none
    qsizetype lastEnd = -1;   // just after its last line end
    PlaylistBuilder part;     // its whole lines after the first line end
    bool textOk = true;
    bool ready = false;
};

// The state the workers and the stitching thread share.
struct Shared {
    PlaylistSource* source = nullptr;
    std::int64_t size = 0;
    std::int64_t chunkBytes = 0;
    std::int64_t chunkCount = 0;
    std::vector<std::unique_ptr<Chunk>> slots;  // chunk i in slot i % slots.size()

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t nextChunk = 0;  // the next chunk a worker takes
    std::int64_t stitched = 0;   // chunks added to the reader
    bool stop = false;
    bool notUtf8 = false;  // a chunk was not UTF-8, so neither is the file
    int error = 0;
    std::exception_ptr failure;
};

void readChunk(Shared& s, std::int64_t index, Chunk& c) {
    const std::int64_t offset = index * s.chunkBytes;
    const auto n = static_cast<qsizetype>(std::min(s.chunkBytes, s.size - offset));
    int error = 0;
    c.bytes = s.source->read(offset, n, c.buffer, error);
    if (error != 0) {
        std::lock_guard lock(s.mutex);
        s.error = error;
        s.stop = true;
        return;
    }
    const char* b = c.bytes.data();
    const char* e = b + c.bytes.size();
    const char* first = findLineEnd(b, e);
    c.firstEnd = first == e ? -1 : first - b;
    if (first != e) {
        const char* last = afterLastLineEnd(first + 1, e);
        c.lastEnd = last - b;
        c.textOk = cutLines(first + 1, last, c.part);
    }
}

void work(Shared& s) {
    try {
        for (;;) {
            std::int64_t index = 0;
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(s.mutex);
                // Only as many chunks ahead of the stitching as there are slots.
                s.changed.wait(lock, [&s] {
                    return s.stop || s.nextChunk >= s.chunkCount ||
                           s.nextChunk < s.stitched + static_cast<std::int64_t>(s.slots.size());
                });
                if (s.stop || s.nextChunk >= s.chunkCount)
                    return;
                index = s.nextChunk++;
                chunk = s.slots[static_cast<std::size_t>(index) % s.slots.size()].get();
            }
            readChunk(s, index, *chunk);
            std::lock_guard lock(s.mutex);
            chunk->ready = true;
            if (!chunk->textOk)
                s.notUtf8 = s.stop = true;  // the whole file is read again as Windows-1251
            s.changed.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(s.mutex);
        s.failure = std::current_exception();
        s.stop = true;
        s.changed.notify_all();
    }
}

// The worker threads, stopped and joined however the reading ends.
class Crew {
  public:
    explicit Crew(Shared& shared) : shared_(shared) {}
    ~Crew() {
        {
            std::lock_guard lock(shared_.mutex);
            shared_.stop = true;
        }
        shared_.changed.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Starts up to count workers; as many as the system gives.
    void start(int count) {
        for (int i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(work, std::ref(shared_));
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    std::size_t size() const { return threads_.size(); }

  private:
    Shared& shared_;
    std::vector<std::thread> threads_;
};

// Adds chunk c to the reader: the line it finishes, its part, the line it begins.
bool stitch(const Chunk& c, PlaylistReader& reader) {
    if (c.firstEnd < 0)
        return reader.feed(c.bytes);
    if (!reader.feed(c.bytes.first(c.firstEnd + 1)) || !c.textOk)
        return false;
    reader.appendPart(c.part, c.lastEnd - c.firstEnd - 1);
    return reader.feed(c.bytes.sliced(c.lastEnd));
}

}  // namespace

ParallelRead readInParallel(PlaylistSource& source, const ReadOptions& options,
                            PlaylistReader& reader) {
    ParallelRead result;
    const std::int64_t size = source.expectedSize();
    const int threads =
        options.threads > 0 ? options.threads : std::min(kMaxThreads, availableProcessors());
    // Parts are appended with 32-bit track numbers and text offsets.
    if (threads < 2 || size < options.minBytes || size >= (std::int64_t{1} << 31))
        return result;

    Shared s;
    s.source = &source;
    s.size = size;
    // Small enough that the chunks in flight stay a small part of the storage.
    s.chunkBytes = options.chunkBytes > 0
                       ? options.chunkBytes
                       : std::clamp<std::int64_t>(size / (std::int64_t{threads} * 8), 64 << 10, 1 << 20);
    s.chunkCount = (size + s.chunkBytes - 1) / s.chunkBytes;
    for (int i = 0; i < 2 * threads; ++i)
        s.slots.push_back(std::make_unique<Chunk>(reader.encoding()));

    Crew crew(s);
    crew.start(threads);
    if (crew.size() == 0)
        return result;  // no thread to be had: the caller reads it all

    for (std::int64_t i = 0; i < s.chunkCount; ++i) {
        Chunk& c = *s.slots[static_cast<std::size_t>(i) % s.slots.size()];
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait(lock, [&] { return c.ready || s.stop; });
            if (s.failure)
                std::rethrow_exception(s.failure);
            if (s.error != 0) {
                result.error = s.error;
                return result;
            }
            if (s.notUtf8) {
                result.textOk = false;
                return result;
            }
        }
        if (!stitch(c, reader)) {
            result.textOk = false;
            return result;
        }
        result.bytesRead = std::min(size, (i + 1) * s.chunkBytes);
        c.part.clearPart();
        c.firstEnd = c.lastEnd = -1;
        c.ready = false;
        {
            std::lock_guard lock(s.mutex);
            ++s.stitched;
        }
        s.changed.notify_all();
    }
    return result;
}

}  // namespace korvelin
