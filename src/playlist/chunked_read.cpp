// The chunked road of reading, in one place.
//
// The bytes the source is expected to hold are cut into chunks of equal size.
// Worker threads take the chunks in turn: a worker reads its chunk (with one
// byte after it, which tells a CR LF cut by the chunk's end from a CR alone),
// finds the chunk's first and last line end, checks the whole lines between
// them as UTF-8 and hands them to a part of the consumer's. The loading thread
// takes the chunks in file order: it joins the line that runs across each
// chunk start (the open end of the chunk before and the start of this one)
// and hands it to a small part of its own, then asks the consumer to place
// both parts, which counts what depends on the order and gives back a step
// that copies each part into the result; a worker runs those steps later. A
// slot goes from Free to Busy (a worker reads and cuts its chunk) to Read, then
// Busy again (placed by the loading thread, its steps waiting for a worker)
// and Free; a chunk without a line end goes from Read straight back to Free,
// all of it joined to the line across. The slots hold twice as many chunks as there
// are workers, so reading stays at most that far ahead of placing.
//
// The consumer's storage may move only while no step runs: before placing a
// part that does not fit, the loading thread waits until every placed step
// has run, then lets the consumer make room (sized from what came so far, for
// the whole input). When the line across does not leave room for the part
// after it, the line across is filled in at once, on the loading thread.
//
// While the loading thread waits for a chunk it reads that very chunk itself
// if no worker has taken it, or runs a step; never a chunk further on. A chunk
// that is not UTF-8 stops everything: the whole file is read again as
// Windows-1251. A failed read stops everything with its errno, and a worker's
// exception is thrown again on the loading thread; every thread is joined (or,
// when kept, idle again) on every way out. The line the last chunk leaves
// open, and bytes the file gained since it was measured, go to the one-pass
// cutter after it. A file that shrank reads short: what was read is what is
// stitched.

#include "chunked_read.h"

#include "line_ends.h"
#include "processors.h"
#include "utf8_check.h"
#include "worker_threads.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace korvelin::playlist {

namespace {

constexpr int kMaxThreads = 8;

// A part holds about as much for each line whatever its length, so chunks of
// as many lines, not bytes, keep the parts in flight to one size: this many
// lines fill a chunk of the most bytes at some 43 bytes a line, a million
// tracks' 45 at their start, and files of shorter lines take smaller chunks.
constexpr std::int64_t kLinesPerChunk = 6144;
constexpr std::int64_t kLineSample = 32 << 10;
constexpr std::int64_t kMinChunk = 64 << 10;
constexpr std::int64_t kMaxChunk = 256 << 10;

// Small enough that the chunks in flight stay a small part of the storage,
// large enough that placing them, one after another on the loading thread,
// costs little beside reading them: 256 KiB halves a million tracks' placing
// against 128 KiB for some 2 MiB more at the peak. The file's first bytes
// tell the length of its lines.
std::int64_t chunkBytesFor(PlaylistSource& source, std::int64_t size, int threads) {
    const std::int64_t bySize = std::clamp(size / (std::int64_t{threads} * 8), kMinChunk, kMaxChunk);
    ReadBuffer buffer;
    int error = 0;
    const QByteArrayView sample =
        source.read(0, static_cast<qsizetype>(std::min(size, kLineSample)), buffer, error);
    if (error != 0 || sample.isEmpty())
        return bySize;  // the reading itself tells of the failure
    std::int64_t lines = 0;
    forEachLineToEnd(sample.data(), sample.data() + sample.size(),
                     [&lines](const char*, const char*, LineEnd) { ++lines; });
    const std::int64_t byLines = sample.size() * kLinesPerChunk / std::max<std::int64_t>(lines, 1);
    return std::clamp(std::min(bySize, byLines), kMinChunk, kMaxChunk);
}

// Just after the first line end in [p, e), where e[0] may be looked at when
// e < known (the byte after); nullptr when no line end is sure to end there.
const char* afterFirstLineEnd(const char* p, const char* e, const char* known) {
    const char* at = findLineEnd(p, e);
    if (at == e)
        return nullptr;
    const LineEnd kind = lineEndAt(at, known);
    // Undecided, or the LF of this CR LF is the byte after e.
    if (kind == LineEnd::None || at + lineEndBytes(kind) > e)
        return nullptr;
    return at + lineEndBytes(kind);
}

// Just after the last line end in [p, e), under the same rules.
const char* afterLastLineEndIn(const char* p, const char* e, const char* known) {
    for (const char* at = e; at != p; --at) {
        const char c = at[-1];
        if (c == '\n' || (c == '\r' && lineEndAt(at - 1, known) == LineEnd::Cr))
            return at;
    }
    return nullptr;
}

// Hands the whole lines of [b, e) to a part; e is just after a line end, and
// a CR there is a CR alone.
bool cutWholeLines(const char* b, const char* e, TextEncoding encoding, LinePart& part) {
    if (encoding == TextEncoding::Utf8 && !isValidUtf8(QByteArrayView(b, e - b)))
        return false;
    forEachLineToEnd(b, e, [&part](const char* lb, const char* le, LineEnd lineEnd) {
        part.addLine(lb, le, lineEnd);
    });
    return true;
}

struct Chunk {
    // Free for a chunk ahead, Read for the loading thread, Busy otherwise.
    enum class State { Free, Busy, Read };
    ReadBuffer buffer;                 // the bytes, when the source copies them
    QByteArrayView bytes;              // the chunk as read, without the byte after it
    const char* known = nullptr;       // the end of what was read, the byte after included
    const char* first = nullptr;       // just after its first line end, or nullptr
    const char* last = nullptr;        // just after its last line end
    std::unique_ptr<LinePart> across;  // the line across the chunk's start
    std::unique_ptr<LinePart> part;    // its whole lines from first to last
    std::function<void()> fillAcross;
    std::function<void()> fillPart;
    bool textOk = true;
    State state = State::Free;
};

// The state the workers and the loading thread share.
struct Shared {
    PlaylistSource* source = nullptr;
    TextEncoding encoding = TextEncoding::Utf8;
    std::int64_t size = 0;
    std::int64_t chunkBytes = 0;
    std::int64_t chunkCount = 0;
    std::vector<Chunk> ring;  // chunk i in slot i % ring.size()

    std::mutex mutex;
    // Each task wakes one worker at most, so that a chunk of a few lines does
    // not wake every thread; the loading thread waits apart.
    std::condition_variable toWorkers;  // a task to take, or the end
    std::condition_variable toLoader;   // a chunk read, a step run, or the end
    std::int64_t nextChunk = 0;         // the next chunk a worker reads
    std::vector<Chunk*> toFill;         // placed chunks whose steps are to run
    std::size_t filling = 0;            // placed chunks whose steps have not run yet
    bool stop = false;
    bool notUtf8 = false;  // a chunk was not UTF-8, so neither is the file
    int error = 0;
    std::exception_ptr failure;

    Chunk& slot(std::int64_t chunk) { return ring[static_cast<std::size_t>(chunk) % ring.size()]; }
};

void readChunk(Shared& s, std::int64_t index, Chunk& c) {
    c.part->clear();
    c.first = c.last = nullptr;
    c.textOk = true;
    const std::int64_t offset = index * s.chunkBytes;
    const std::int64_t n = std::min(s.chunkBytes, s.size - offset);
    // The byte after the chunk, except after the last, whose open end is the
    // cutter's anyway.
    const std::int64_t wanted = n + (offset + n < s.size ? 1 : 0);
    int error = 0;
    const QByteArrayView got =
        s.source->read(offset, static_cast<qsizetype>(wanted), c.buffer, error);
    if (error != 0) {
        std::lock_guard lock(s.mutex);
        s.error = error;
        s.stop = true;
        return;
    }
    c.bytes = got.first(std::min<qsizetype>(got.size(), static_cast<qsizetype>(n)));
    const char* b = c.bytes.data();
    const char* e = b + c.bytes.size();
    c.known = got.data() + got.size();
    c.first = afterFirstLineEnd(b, e, c.known);
    if (!c.first)
        return;
    c.last = afterLastLineEndIn(c.first, e, c.known);
    if (!c.last)
        c.last = c.first;
    c.textOk = cutWholeLines(c.first, c.last, s.encoding, *c.part);
}

// Takes a task, if there is one, and runs it with the lock released: steps to
// run (which frees a slot for the chunks ahead), or the next chunk to read
// (only as many are read ahead as there are slots), in that order. The loading
// thread, waiting for a chunk, reads only that chunk, first, when no worker has
// taken it: reading another would keep it from placing the chunks that come in
// meanwhile, and the workers wait for the slots those free. False when there
// is none.
bool runTask(Shared& s, std::unique_lock<std::mutex>& lock, const Chunk* waitedFor = nullptr) {
    const bool readFirst = waitedFor != nullptr;
    const bool canRead = s.nextChunk < s.chunkCount &&
                         s.slot(s.nextChunk).state == Chunk::State::Free &&
                         (!waitedFor || &s.slot(s.nextChunk) == waitedFor);
    if (!s.toFill.empty() && !(readFirst && canRead)) {
        Chunk* c = s.toFill.back();
        s.toFill.pop_back();
        c->state = Chunk::State::Busy;
        lock.unlock();
        if (c->fillAcross)
            c->fillAcross();
        if (c->fillPart)
            c->fillPart();
        lock.lock();
        c->fillAcross = nullptr;
        c->fillPart = nullptr;
        c->state = Chunk::State::Free;
        --s.filling;
        s.toWorkers.notify_one();  // the slot is free for a chunk ahead
    } else if (canRead) {
        const std::int64_t index = s.nextChunk++;
        Chunk& c = s.slot(index);
        c.state = Chunk::State::Busy;
        lock.unlock();
        readChunk(s, index, c);
        lock.lock();
        c.state = Chunk::State::Read;
        if (!c.textOk)
            s.notUtf8 = s.stop = true;
    } else {
        return false;
    }
    if (s.stop)
        s.toWorkers.notify_all();
    s.toLoader.notify_one();
    return true;
}

void work(Shared& s) {
    try {
        std::unique_lock lock(s.mutex);
        while (!s.stop) {
            if (!runTask(s, lock))
                s.toWorkers.wait(lock);
        }
    } catch (...) {
        std::lock_guard lock(s.mutex);
        s.failure = std::current_exception();
        s.stop = true;
        s.toWorkers.notify_all();
        s.toLoader.notify_one();
    }
}

// The worker threads, stopped and joined (or given back) however the reading
// ends.
class Crew {
  public:
    Crew(Shared& shared, KeptWorkers* kept) : shared_(shared), kept_(kept) {}
    ~Crew() {
        {
            std::lock_guard lock(shared_.mutex);
            shared_.stop = true;
        }
        shared_.toWorkers.notify_all();
        if (kept_)
            kept_->wait();
        threads_.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Starts up to count workers; as many as the system gives.
    void start(int count) {
        if (kept_) {
            started_ = std::min(count, kept_->size());
            kept_->run(started_, [this] { work(shared_); });
            return;
        }
        threads_.start(count, [s = &shared_] { work(*s); });
        started_ = static_cast<int>(threads_.size());
    }
    int size() const { return started_; }

  private:
    Shared& shared_;
    KeptWorkers* kept_;
    WorkerThreads threads_;
    int started_ = 0;
};

// Stitches the chunks into the consumer in file order, as they are read.
class Stitcher {
  public:
    Stitcher(Shared& s, LineConsumer& consumer, LineCutter& cutter)
        : s_(s), consumer_(consumer), cutter_(cutter) {}
    ChunkedRead run();

  private:
    bool waitFor(Chunk& c);
    bool stopped();
    bool place(Chunk& c, std::int64_t bytesDone);
    bool roomFor(const LinePart& part, std::int64_t bytesDone);
    void handOver(Chunk& c);
    bool waitForSteps();

    Shared& s_;
    LineConsumer& consumer_;
    LineCutter& cutter_;
    ChunkedRead result_;
    QByteArray carry_;  // the open end of the chunks before
    bool placedAny_ = false;
};

ChunkedRead Stitcher::run() {
    for (std::int64_t i = 0; i < s_.chunkCount; ++i) {
        Chunk& c = s_.slot(i);
        if (!waitFor(c))
            return result_;
        const std::int64_t bytesDone = i * s_.chunkBytes + c.bytes.size();
        if (!c.first)
            carry_.append(c.bytes.data(), c.bytes.size());
        else if (!place(c, bytesDone))
            return result_;
        // Once handed over, the slot may be a chunk further on.
        const bool shrank = c.bytes.size() < s_.chunkBytes && i + 1 < s_.chunkCount;
        handOver(c);
        result_.bytesRead = bytesDone;
        if (shrank)
            break;  // nothing follows
    }
    if (!waitForSteps())
        return result_;
    // The open end of the last chunk is the cutter's, as if fed to it.
    result_.textOk = cutter_.feed(carry_);
    return result_;
}

// What stops the reading, once the workers have stopped: a worker's exception
// is thrown again here.
bool Stitcher::stopped() {
    if (!s_.stop)
        return false;
    if (s_.failure)
        std::rethrow_exception(s_.failure);
    result_.error = s_.error;
    result_.textOk = !s_.notUtf8;
    return true;
}

// Waiting for the chunk, this thread does what there is to do, reading this
// very chunk first when no worker has taken it.
bool Stitcher::waitFor(Chunk& c) {
    std::unique_lock lock(s_.mutex);
    while (c.state != Chunk::State::Read && !s_.stop) {
        if (!runTask(s_, lock, &c))
            s_.toLoader.wait(lock);
    }
    return !stopped();
}

// Places the line across the chunk's start and the chunk's part.
bool Stitcher::place(Chunk& c, std::int64_t bytesDone) {
    carry_.append(c.bytes.data(), c.first - c.bytes.data());
    c.across->clear();
    // The first line across is the file's first: every chunk before had no line end.
    if (!placedAny_)
        c.across->startsFile();
    placedAny_ = true;
    if (!cutWholeLines(carry_.constData(), carry_.constData() + carry_.size(), s_.encoding,
                       *c.across) ||
        !c.textOk) {
        result_.textOk = false;
        return false;
    }
    carry_.resize(0);
    if (!roomFor(*c.across, bytesDone))
        return false;
    c.fillAcross = consumer_.place(*c.across);
    if (!consumer_.hasRoomFor(*c.part)) {
        // Making room moves the storage, so the line across goes in first.
        if (c.fillAcross)
            c.fillAcross();
        c.fillAcross = nullptr;
        if (!roomFor(*c.part, bytesDone))
            return false;
    }
    c.fillPart = consumer_.place(*c.part);
    carry_.append(c.last, c.bytes.data() + c.bytes.size() - c.last);
    return true;
}

// Making room moves the storage, so no step may be running then.
bool Stitcher::roomFor(const LinePart& part, std::int64_t bytesDone) {
    if (consumer_.hasRoomFor(part))
        return true;
    if (!waitForSteps())
        return false;
    consumer_.makeRoomFor(
        part, std::max(1.02 * static_cast<double>(s_.size) / static_cast<double>(bytesDone), 1.25));
    return true;
}

// A chunk without a line end is done with; a placed one goes to the workers.
void Stitcher::handOver(Chunk& c) {
    {
        std::lock_guard lock(s_.mutex);
        if (!c.first) {
            c.state = Chunk::State::Free;
        } else {
            c.state = Chunk::State::Busy;
            s_.toFill.push_back(&c);
            ++s_.filling;
        }
    }
    s_.toWorkers.notify_one();
}

bool Stitcher::waitForSteps() {
    std::unique_lock lock(s_.mutex);
    s_.toLoader.wait(lock, [this] { return s_.stop || s_.filling == 0; });
    return !stopped();
}

}  // namespace

ChunkedRead readInChunks(PlaylistSource& source, const ReadOptions& options, TextEncoding encoding,
                         LineConsumer& consumer, LineCutter& cutter) {
    const std::int64_t size = source.expectedSize();
    // A thread for each MiB at least: starting threads costs more than they
    // save on a small file. The loading thread reads and fills too, so one
    // processor is left to it.
    const int processors = availableProcessors();
    const int threads = options.threads > 0
                            ? options.threads
                            : std::min({kMaxThreads, processors > 2 ? processors - 1 : processors,
                                        static_cast<int>(std::max<std::int64_t>(2, size >> 20))});
    // Parts are stitched with 32-bit numbers and text offsets.
    if (threads < 2 || size < options.minBytes || size >= (std::int64_t{1} << 31))
        return {};
    Shared s;
    s.source = &source;
    s.encoding = encoding;
    s.size = size;
    s.chunkBytes =
        options.chunkBytes > 0 ? options.chunkBytes : chunkBytesFor(source, size, threads);
    s.chunkCount = (size + s.chunkBytes - 1) / s.chunkBytes;
    s.ring.resize(2 * static_cast<std::size_t>(threads));
    for (Chunk& c : s.ring) {
        c.part = consumer.newPart();
        c.across = consumer.newPart();
        if (!c.part || !c.across)
            return {};  // a consumer without parts is read in one pass
    }

    Crew crew(s, options.workers);
    crew.start(threads);
    if (crew.size() == 0)
        return {};  // no thread to be had: the caller reads it all
    return Stitcher(s, consumer, cutter).run();
}

}  // namespace korvelin::playlist
