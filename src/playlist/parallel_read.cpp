#include "parallel_read.h"

#include "line_ends.h"
#include "playlist_builder.h"
#include "playlist_reader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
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

// One chunk of the input and what a worker made of it. A chunk goes from
// Free to Read (by a worker) to Placed (by the calling thread, which made
// room for its part in the result) and, once a worker has filled its part in,
// to Free again for a chunk further on.
struct Chunk {
    enum class State { Free, Reading, Read, Placed, Filling };
    explicit Chunk(TextEncoding encoding)
        : across(encoding, PlaylistBuilder::Role::Part),
          part(encoding, PlaylistBuilder::Role::Part) {}
    QByteArray buffer;        // the bytes, when the source copies them
    QByteArrayView bytes;     // the chunk as read
    qsizetype firstEnd = -1;  // its first line end, -1 with none
    qsizetype lastEnd = -1;   // just after its last line end
    PlaylistBuilder across;   // the line across the end of the chunk before
    PlaylistBuilder part;     // its whole lines after the first line end
    PlaylistBuilder::Placement acrossPlacement;
    PlaylistBuilder::Placement placement;
    bool textOk = true;
    State state = State::Free;
};

// The state the workers and the calling thread share.
struct Shared {
    PlaylistSource* source = nullptr;
    std::int64_t size = 0;
    std::int64_t chunkBytes = 0;
    std::int64_t chunkCount = 0;
    std::vector<std::unique_ptr<Chunk>> slots;  // chunk i in slot i % slots.size()

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t nextChunk = 0;  // the next chunk a worker reads
    std::vector<Chunk*> toFill;  // placed chunks, to be filled in
    std::size_t filling = 0;     // placed chunks not yet filled in
    bool stop = false;
    bool notUtf8 = false;  // a chunk was not UTF-8, so neither is the file
    int error = 0;
    std::exception_ptr failure;

    Chunk& slot(std::int64_t chunk) {
        return *slots[static_cast<std::size_t>(chunk) % slots.size()];
    }
};

void readChunk(Shared& s, std::int64_t index, Chunk& c) {
    c.part.clearPart();
    c.firstEnd = c.lastEnd = -1;
    c.textOk = true;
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

// Takes a task, if there is one, and runs it with the lock released: a part
// to fill in (which frees a slot for the chunks ahead), or the next chunk to
// read (only as many are read ahead as there are slots), in that order unless
// told to read first. False when there is none.
bool runTask(Shared& s, std::unique_lock<std::mutex>& lock, bool readFirst) {
    const bool canRead =
        s.nextChunk < s.chunkCount && s.slot(s.nextChunk).state == Chunk::State::Free;
    if (!s.toFill.empty() && !(readFirst && canRead)) {
        Chunk* c = s.toFill.back();
        s.toFill.pop_back();
        c->state = Chunk::State::Filling;
        lock.unlock();
        PlaylistBuilder::fill(c->across, c->acrossPlacement);
        PlaylistBuilder::fill(c->part, c->placement);
        lock.lock();
        c->state = Chunk::State::Free;
        --s.filling;
    } else if (canRead) {
        const std::int64_t index = s.nextChunk++;
        Chunk& c = s.slot(index);
        c.state = Chunk::State::Reading;
        lock.unlock();
        readChunk(s, index, c);
        lock.lock();
        c.state = Chunk::State::Read;
        if (!c.textOk)
            s.notUtf8 = s.stop = true;  // the whole file is read again as Windows-1251
    } else {
        return false;
    }
    s.changed.notify_all();
    return true;
}

void work(Shared& s) {
    try {
        std::unique_lock lock(s.mutex);
        while (!s.stop) {
            if (!runTask(s, lock, false))
                s.changed.wait(lock);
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

// What stops the reading, once the workers have stopped: a worker's exception
// is thrown again here.
bool stopped(Shared& s, ParallelRead& result) {
    if (!s.stop)
        return false;
    if (s.failure)
        std::rethrow_exception(s.failure);
    result.error = s.error;
    result.textOk = !s.notUtf8;
    return true;
}

// Adds the chunks to the reader in file order, as they are read: the line
// across each chunk end here, each part through a worker that fills it in.
class Stitcher {
  public:
    Stitcher(Shared& s, PlaylistReader& reader)
        : s_(s), reader_(reader), builder_(reader.builderForParts()) {}
    ParallelRead run();

  private:
    bool waitFor(std::int64_t i, Chunk& c);
    bool place(Chunk& c, std::int64_t bytesDone);
    bool roomFor(const PlaylistBuilder& part, std::int64_t bytesDone);
    void handOver(Chunk& c);
    bool waitForFilling();

    Shared& s_;
    PlaylistReader& reader_;
    PlaylistBuilder& builder_;
    ParallelRead result_;
    QByteArray carry_;  // the start of the line across the chunk end
};

ParallelRead Stitcher::run() {
    for (std::int64_t i = 0; i < s_.chunkCount; ++i) {
        Chunk& c = s_.slot(i);
        if (!waitFor(i, c))
            return result_;
        const std::int64_t bytesDone = std::min(s_.size, (i + 1) * s_.chunkBytes);
        if (c.firstEnd < 0)
            carry_.append(c.bytes.data(), c.bytes.size());
        else if (!place(c, bytesDone))
            return result_;
        handOver(c);
        result_.bytesRead = bytesDone;
    }
    if (!waitForFilling())
        return result_;
    // The line the last chunk leaves open is the reader's, as if fed to it.
    builder_.flushHeldRow();
    reader_.countPartBytes(result_.bytesRead - carry_.size());
    reader_.feed(carry_);
    return result_;
}

// Waiting for the chunk, this thread does what there is to do, reading this
// very chunk first when no worker has taken it.
bool Stitcher::waitFor(std::int64_t i, Chunk& c) {
    std::unique_lock lock(s_.mutex);
    while (c.state != Chunk::State::Read && !s_.stop) {
        if (!runTask(s_, lock, s_.nextChunk == i))
            s_.changed.wait(lock);
    }
    return !stopped(s_, result_);
}

// Places the line across the chunk's start and the chunk's part in the result.
// Room for the part is made first, so that the line across fits too.
bool Stitcher::place(Chunk& c, std::int64_t bytesDone) {
    if (!roomFor(c.part, bytesDone))
        return false;
    carry_.append(c.bytes.data(), c.firstEnd + 1);
    c.across.clearPart();
    if (!cutLines(carry_.constData(), carry_.constData() + carry_.size(), c.across) || !c.textOk) {
        result_.textOk = false;
        return false;
    }
    carry_.resize(0);
    if (!roomFor(c.across, bytesDone))
        return false;
    c.acrossPlacement = builder_.place(c.across);
    if (!builder_.hasRoomFor(c.part)) {
        // Making room moves the storage, so the line across goes in first.
        PlaylistBuilder::fill(c.across, c.acrossPlacement);
        c.across.clearPart();
        c.acrossPlacement = builder_.place(c.across);
        if (!roomFor(c.part, bytesDone))
            return false;
    }
    c.placement = builder_.place(c.part);
    carry_.append(c.bytes.data() + c.lastEnd, c.bytes.size() - c.lastEnd);
    return true;
}

// Making room moves the storage, so no part may be being filled in then.
bool Stitcher::roomFor(const PlaylistBuilder& part, std::int64_t bytesDone) {
    if (builder_.hasRoomFor(part))
        return true;
    if (!waitForFilling())
        return false;
    // Sized from what came so far, for the whole input.
    builder_.makeRoomFor(
        part, std::max(1.02 * static_cast<double>(s_.size) / static_cast<double>(bytesDone), 1.25));
    return true;
}

// A chunk without a line end is done with; a placed one goes to the workers.
void Stitcher::handOver(Chunk& c) {
    {
        std::lock_guard lock(s_.mutex);
        if (c.firstEnd < 0) {
            c.state = Chunk::State::Free;
        } else {
            c.state = Chunk::State::Placed;
            s_.toFill.push_back(&c);
            ++s_.filling;
        }
    }
    s_.changed.notify_all();
}

bool Stitcher::waitForFilling() {
    std::unique_lock lock(s_.mutex);
    s_.changed.wait(lock, [this] { return s_.stop || s_.filling == 0; });
    return !stopped(s_, result_);
}

}  // namespace

ParallelRead readInParallel(PlaylistSource& source, const ReadOptions& options,
                            PlaylistReader& reader) {
    ParallelRead result;
    const std::int64_t size = source.expectedSize();
    // A thread for each MiB at least: starting threads costs more than they
    // save on a small file. The calling thread reads and fills too, so one
    // processor is left to it.
    const int processors = availableProcessors();
    const int threads = options.threads > 0
                            ? options.threads
                            : std::min({kMaxThreads, processors > 2 ? processors - 1 : processors,
                                        static_cast<int>(std::max<std::int64_t>(2, size >> 20))});
    // Parts are appended with 32-bit track numbers and text offsets.
    if (threads < 2 || size < options.minBytes || size >= (std::int64_t{1} << 31))
        return result;

    Shared s;
    s.source = &source;
    s.size = size;
    // Small enough that the chunks in flight stay a small part of the storage.
    s.chunkBytes =
        options.chunkBytes > 0
            ? options.chunkBytes
            : std::clamp<std::int64_t>(size / (std::int64_t{threads} * 8), 64 << 10, 1 << 20);
    s.chunkCount = (size + s.chunkBytes - 1) / s.chunkBytes;
    for (int i = 0; i < 2 * threads; ++i)
        s.slots.push_back(std::make_unique<Chunk>(reader.encoding()));

    Crew crew(s);
    crew.start(threads);
    if (crew.size() == 0)
        return {};  // no thread to be had: the caller reads it all
    return Stitcher(s, reader).run();
}

}  // namespace korvelin
