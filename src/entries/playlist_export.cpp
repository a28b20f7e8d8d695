#include "playlist_export.h"

#include "location.h"
#include "safe_write.h"

#include "formats/formats.h"
#include "formats/writing.h"
#include "playlist/processors.h"
#include "playlist/worker_threads.h"

#include <QDir>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvelin::entries {

namespace {

// Thrown out of a writer when the cancel flag is seen.
struct ExportCancelled {};

// Entries written as one block: between two looks at the cancel flag, and the
// share of work one thread takes at a time.
constexpr std::size_t kBlockEntries = 4096;
// Blocks made and not yet in the sink, at most, so that the output is never
// held whole.
constexpr std::size_t kBlocksInFlight = 16;

// Makes a list's blocks, on threads where it is large, and hands them to the
// sink in order as they are done, on the calling thread, which makes blocks
// too while the next one to go is not done yet (all of them with no workers).
// Each block keeps its slot's room for the block after it.
class BlockWriter {
  public:
    BlockWriter(const formats::Writer& bytes, const formats::EntryText& text,
                const std::atomic<bool>* cancel)
        : bytes_(bytes),
          text_(text),
          cancel_(cancel),
          blocks_((text.entries().entries.size() + kBlockEntries - 1) / kBlockEntries),
          slots_(std::min(blocks_, kBlocksInFlight)),
          ready_(slots_.size(), false) {}

    // False when the sink refused a block. Throws ExportCancelled when the
    // flag is seen, or what a thread threw.
    bool writeTo(ByteSink& sink, int threads) {
        bool sinkFailed = false;
        playlist::WorkerThreads workers;
        workers.start(std::min<int>(threads, static_cast<int>(blocks_)) - 1,
                      [this] { makeBlocks(); });
        try {
            sinkFailed = !handBlocks(sink);
        } catch (...) {
            finish(workers);
            throw;
        }
        finish(workers);
        if (failure_)
            std::rethrow_exception(failure_);
        if (!sinkFailed && (cancelledSeen_ || cancelled()))
            throw ExportCancelled();
        return !sinkFailed;
    }

  private:
    // Hands the blocks to the sink as they are done: false when it refused one.
    bool handBlocks(ByteSink& sink) {
        std::unique_lock<std::mutex> held(lock_);
        for (std::size_t b = 0; b < blocks_ && !stop_; ++b) {
            while (!stop_ && !ready_[b % slots_.size()]) {
                if (takeable())
                    makeTaken(held);
                else
                    changed_.wait(held);
            }
            if (stop_)
                break;
            held.unlock();
            const bool appended = sink.append(slot(b));
            held.lock();
            ready_[b % slots_.size()] = false;
            ++written_;
            changed_.notify_all();
            if (!appended) {
                stop_ = true;
                return false;
            }
        }
        return true;
    }

    // Stops the threads and waits for them.
    void finish(playlist::WorkerThreads& workers) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        workers.join();
    }

    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    QByteArray& slot(std::size_t b) { return slots_[b % slots_.size()]; }

    void make(std::size_t b) {
        QByteArray& out = slot(b);
        out.resize(0);
        const std::vector<Entry>& entries = text_.entries().entries;
        const std::size_t begin = b * kBlockEntries;
        const std::size_t end = std::min(entries.size(), begin + kBlockEntries);
        const auto [first, last] = textsOf(begin, end);
        const formats::CheckedBytes checked(first, last);
        for (std::size_t i = begin; i < end; ++i)
            bytes_.entry(text_, static_cast<std::int64_t>(i) + 1, entries[i], out);
    }

    // The stretch of the entries' pool that holds the block's values, when
    // it holds little else: the values of a list read in order lie together.
    std::pair<const char*, const char*> textsOf(std::size_t begin, std::size_t end) const {
        const PlaylistEntries& entries = text_.entries();
        const char* pool = entries.texts.data();
        std::size_t low = entries.texts.byteSize();
        std::size_t high = 0;
        std::size_t bytes = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Entry& entry = entries.entries[i];
            for (const EntryValue* value : {&entry.file, &entry.title, &entry.length}) {
                if (!value->present() || value->inList())
                    continue;
                const QByteArrayView v = entries.utf8(*value);
                const auto at = static_cast<std::size_t>(v.data() - pool);
                low = std::min(low, at);
                high = std::max(high, at + static_cast<std::size_t>(v.size()));
                bytes += static_cast<std::size_t>(v.size());
            }
        }
        constexpr std::size_t kSlack = 64 << 10;
        if (!pool || high <= low || high - low > 2 * bytes + kSlack)
            return {nullptr, nullptr};
        return {pool + low, pool + high};
    }

    // Whether the next block may be made now: its slot has gone to the sink.
    bool takeable() const {
        return !stop_ && nextToMake_ < blocks_ && nextToMake_ < written_ + slots_.size();
    }

    // Makes the next block, with lock_ held on the way in and out.
    void makeTaken(std::unique_lock<std::mutex>& held) {
        const std::size_t b = nextToMake_++;
        held.unlock();
        bool done = false;
        std::exception_ptr failure;
        try {
            if (!cancelled()) {
                make(b);
                done = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        held.lock();
        if (done) {
            ready_[b % slots_.size()] = true;
        } else {
            if (failure && !failure_)
                failure_ = failure;
            cancelledSeen_ = cancelledSeen_ || !failure;
            stop_ = true;
        }
        changed_.notify_all();
    }

    void makeBlocks() {
        std::unique_lock<std::mutex> held(lock_);
        for (;;) {
            changed_.wait(held, [this] { return stop_ || nextToMake_ >= blocks_ || takeable(); });
            if (stop_ || nextToMake_ >= blocks_)
                return;
            makeTaken(held);
        }
    }

    const formats::Writer& bytes_;
    const formats::EntryText& text_;
    const std::atomic<bool>* cancel_;
    const std::size_t blocks_;
    std::vector<QByteArray> slots_;
    std::mutex lock_;  // guards what follows
    std::condition_variable changed_;
    std::vector<bool> ready_;  // [slot]: made, not yet in the sink
    std::size_t nextToMake_ = 0;
    std::size_t written_ = 0;  // blocks in the sink
    bool stop_ = false;
    bool cancelledSeen_ = false;
    std::exception_ptr failure_;
};

}  // namespace

void writeEntries(const PlaylistEntries& entries, const formats::Format& format,
                  const QString& playlistFolder, const QString& targetFolder, ByteSink& sink,
                  const std::atomic<bool>* cancel) {
    Q_ASSERT(format.writer);
    const formats::Writer& bytes = *format.writer;
    const formats::EntryText text(entries, playlistFolder, targetFolder);
    QByteArray head;
    bytes.head(entries, head);
    if (!sink.append(head))
        return;
    const std::size_t count = entries.entries.size();
    BlockWriter blocks(bytes, text, cancel);
    if (!blocks.writeTo(sink, count > kBlockEntries ? playlist::availableProcessors() : 1))
        return;
    if (bytes.tail) {
        QByteArray tail;
        bytes.tail(entries, tail);
        sink.append(tail);
    }
}

namespace {

// Gathers the bytes in memory, for exportEntries.
class MemorySink : public ByteSink {
  public:
    bool append(QByteArrayView bytes) override {
        bytes_.append(bytes);
        return true;
    }
    QByteArray take() { return std::move(bytes_); }

  private:
    QByteArray bytes_;
};

}  // namespace

std::optional<QString> exportedLength(QByteArrayView written) {
    const std::optional<QByteArray> length = formats::lengthBytes(written);
    if (!length)
        return std::nullopt;
    return QString::fromLatin1(*length);
}

QByteArray exportEntries(const PlaylistEntries& entries, const formats::Format& format,
                         const QString& playlistFolder, const QString& targetFolder,
                         const std::atomic<bool>* cancel) {
    MemorySink sink;
    writeEntries(entries, format, playlistFolder, targetFolder, sink, cancel);
    return sink.take();
}

std::int64_t linesNotKept(const PlaylistEntries& entries) {
    return std::count_if(entries.findings.begin(), entries.findings.end(), [](const Finding& f) {
        return f.kind == FindingKind::UnrecognisedLine || f.kind == FindingKind::RepeatedNumber;
    });
}

namespace {

SaveResult saveFailed(const QString& targetPath, SaveOutcome outcome, const QString& reason) {
    return SaveResult{outcome, QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                                   .arg(QDir::toNativeSeparators(targetPath), reason)};
}

SaveResult outOfMemory(const QString& targetPath) {
    return {SaveOutcome::OutOfMemory,
            QStringLiteral("Не хватает памяти, чтобы сохранить файл «%1»; ничего не записано.")
                .arg(QDir::toNativeSeparators(targetPath))};
}

// Writes the entries once the target has passed targetRefusal.
SaveResult writeSaved(const PlaylistEntries& entries, const QString& sourcePath,
                      const QString& targetPath, const formats::Format& format,
                      const std::atomic<bool>* cancel) {
    const QString from = folderOf(sourcePath);
    const QString to = folderOf(targetPath);
    // The bytes go to the new file as they are made: the output is never held whole.
    const WriteResult written = writeFileSafely(
        targetPath, [&](ByteSink& sink) { writeEntries(entries, format, from, to, sink, cancel); },
        cancel);
    if (written.cancelled)
        return {SaveOutcome::Cancelled, {}};
    if (!written.error.isEmpty())
        return saveFailed(targetPath, SaveOutcome::WriteFailed, written.error);
    return {SaveOutcome::Saved, {}};
}

}  // namespace

SaveResult saveEntries(const PlaylistEntries& entries, const QString& sourcePath,
                       const QString& targetPath, const formats::Format& format,
                       const std::atomic<bool>* cancel, std::optional<FileStamp> loadedStamp) {
    if (const QString refusal = targetRefusal(targetPath); !refusal.isEmpty())
        return saveFailed(targetPath, SaveOutcome::WriteFailed, refusal);
    if (loadedStamp && isSameFile(targetPath, sourcePath) && fileStamp(sourcePath) != loadedStamp)
        return saveFailed(targetPath, SaveOutcome::SourceChanged,
                          QStringLiteral("файл изменился на диске после загрузки; загрузите "
                                         "его снова, ничего не записано"));
    try {
        return writeSaved(entries, sourcePath, targetPath, format, cancel);
    } catch (const ExportCancelled&) {
        return {SaveOutcome::Cancelled, {}};
    } catch (const std::bad_alloc&) {
        return outOfMemory(targetPath);
    }
}

SaveResult saveEntriesAs(const QString& sourcePath, const QString& targetPath,
                         const formats::Format& format, const std::atomic<bool>* cancel,
                         ReadProgress* progress) {
    // Refused before the reading, which may take long.
    if (const QString refusal = targetRefusal(targetPath); !refusal.isEmpty())
        return saveFailed(targetPath, SaveOutcome::WriteFailed, refusal);
    try {
        // Read as its format, as the window loads it; the findings are not written.
        const formats::Format& source = formats::readFormatOf(sourcePath);
        const EntriesLoad load =
            (source.entriesOnly ? source.entriesOnly : source.reader)(sourcePath, cancel, progress);
        if (!load.entries) {
            if (load.error.isEmpty())
                return {SaveOutcome::Cancelled, {}};
            return {SaveOutcome::Unreadable, load.error};
        }
        // A file cut or rewritten while it was read gives entries it never held.
        if (fileStamp(sourcePath) != std::optional<FileStamp>(load.stamp))
            return saveFailed(targetPath, SaveOutcome::SourceChanged,
                              QStringLiteral("список «%1» изменился, пока его читали; "
                                             "ничего не записано")
                                  .arg(QDir::toNativeSeparators(sourcePath)));
        return writeSaved(*load.entries, sourcePath, targetPath, format, cancel);
    } catch (const ExportCancelled&) {
        return {SaveOutcome::Cancelled, {}};
    } catch (const std::bad_alloc&) {
        return outOfMemory(targetPath);
    }
}

bool isSameFile(const QString& a, const QString& b) {
    const std::optional<FileStamp> first = fileStamp(a);
    const std::optional<FileStamp> second = fileStamp(b);
    return first && second && first->device == second->device && first->inode == second->inode;
}

}  // namespace korvelin::entries
