#pragma once

// The one road from a playlist's bytes to its lines. Reading decides the
// encoding (UTF-8 when every byte of the file is, else Windows-1251, decided
// once by all bytes), cuts the bytes into lines (CR, LF and CR LF each end
// one) and hands them to a consumer in file order; what the lines mean is the
// consumer's. The list's builder is one consumer, the entry reading another.
//
// A large file is read in chunks on worker threads (chunked_read.cpp, whose
// comment block describes how). A consumer that wants that road provides parts,
// each of which takes the lines of one chunk on a worker, and stitches them in
// file order on the loading thread:
//   newPart()      a fresh, empty part for the current encoding; parts are reused
//                  for later chunks after LinePart::clear().
//   place(part)    on the loading thread, once for each part, in file order:
//                  count what depends on what came before (totals, numbers,
//                  line numbers) and return the step that copies the part into
//                  the result, which a worker runs later, or an empty function
//                  when place() did it all. Steps of several parts run at once,
//                  so a step may write only the room made for its own part.
//   hasRoomFor(part), makeRoomFor(part, factor)
//                  storage that steps write into is grown only in makeRoomFor,
//                  which the reader calls only when no step is running; a
//                  consumer whose place() copies everything needs neither.
// A consumer that returns no part from newPart() is read in one pass.

#include "fill_vector.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>

namespace korvelin::playlist {

enum class TextEncoding { Utf8, Windows1251 };

// How a line ended; only the last line of a file may end in nothing.
enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

// The lines of one chunk, taken on a worker thread.
class LinePart {
  public:
    virtual ~LinePart() = default;
    // As LineConsumer::addLine, for the whole lines of one chunk.
    virtual void addLine(const char* begin, const char* end, LineEnd lineEnd) = 0;
    // Empties the part for another chunk, keeping the room of its storage.
    virtual void clear() = 0;
    // After clear(): the next line this part takes is the file's first.
    virtual void startsFile() {}
};

// What reading hands the lines to.
class LineConsumer {
  public:
    virtual ~LineConsumer() = default;
    // Before the first line of a reading. When the bytes turn out not to be
    // UTF-8, the reading starts again as Windows-1251: everything taken since
    // the last start() is to be forgotten. expectedBytes is the size known
    // before reading.
    virtual void start(TextEncoding encoding, std::int64_t expectedBytes) = 0;
    // Each line in file order, empty ones included, without its end. In UTF-8
    // the bytes are checked before they come here; in Windows-1251 each byte is
    // one character, to be decoded by the consumer where it keeps the text.
    virtual void addLine(const char* begin, const char* end, LineEnd lineEnd) = 0;
    // The bytes read so far are 1/factor of the file: storage can be sized
    // once. Called at most once a reading, early on the one-pass road.
    virtual void expectMore(double factor) { (void)factor; }
    // After the last line of the reading that stands.
    virtual void finish() {}

    // The chunked road (see above); a null part reads the file in one pass.
    virtual std::unique_ptr<LinePart> newPart() { return nullptr; }
    virtual bool hasRoomFor(const LinePart& part) const {
        (void)part;
        return true;
    }
    virtual void makeRoomFor(const LinePart& part, double factor) {
        (void)part;
        (void)factor;
    }
    virtual std::function<void()> place(LinePart& part) {
        (void)part;
        return {};
    }
};

// Hands every line and every part to two consumers, so that one reading of
// the bytes serves both; read on threads only when both give parts.
class PairedConsumer final : public LineConsumer {
  public:
    PairedConsumer(LineConsumer& first, LineConsumer& second) : first_(first), second_(second) {}
    void start(TextEncoding encoding, std::int64_t expectedBytes) override;
    void addLine(const char* begin, const char* end, LineEnd lineEnd) override {
        first_.addLine(begin, end, lineEnd);
        second_.addLine(begin, end, lineEnd);
    }
    void expectMore(double factor) override;
    void finish() override;
    std::unique_ptr<LinePart> newPart() override;
    bool hasRoomFor(const LinePart& part) const override;
    void makeRoomFor(const LinePart& part, double factor) override;
    std::function<void()> place(LinePart& part) override;

  private:
    LineConsumer& first_;
    LineConsumer& second_;
};

// Where a source copies the bytes it reads: large ones in storage mapped on
// its own, which gives its memory back when freed (fill_vector.h).
using ReadBuffer = FillVector<char>;

// The bytes of a playlist, which reading may go through more than once.
class PlaylistSource {
  public:
    virtual ~PlaylistSource() = default;
    // The size known before reading, which the storage is sized from.
    virtual std::int64_t expectedSize() const = 0;
    // n bytes from offset, fewer only at the end: a view of them, in buffer when
    // they have to be copied. On failure, empty with error set to an errno.
    // Called from several threads at once, each with a buffer of its own.
    virtual QByteArrayView read(std::int64_t offset, qsizetype n, ReadBuffer& buffer,
                                int& error) = 0;
};

// Inputs from this size on are read on several threads.
constexpr std::int64_t kParallelMinBytes = 1 << 20;

class KeptWorkers;

// How a large playlist is read on several threads. Zero picks from the
// machine and the size; tests force many small chunks on small inputs.
struct ReadOptions {
    int threads = 0;                            // worker threads; 1 reads on the calling thread
    std::int64_t chunkBytes = 0;                // the size of the chunks the bytes are cut in
    std::int64_t minBytes = kParallelMinBytes;  // the smallest input read on threads
    KeptWorkers* workers = nullptr;             // threads kept between readings, or started
};

// Reads every line of the source into the consumer. Returns 0 and the
// encoding read, or the errno of a failed read; then the consumer holds a
// reading that is to be dropped. A worker's exception is thrown again here.
int readLines(PlaylistSource& source, LineConsumer& consumer, const ReadOptions& options = {},
              TextEncoding* encoding = nullptr);

// A source over bytes in memory, which must outlive it.
class MemorySource : public PlaylistSource {
  public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    std::int64_t expectedSize() const override { return bytes_.size(); }
    QByteArrayView read(std::int64_t offset, qsizetype n, ReadBuffer& buffer, int& error) override;

  private:
    QByteArrayView bytes_;
};

}  // namespace korvelin::playlist
