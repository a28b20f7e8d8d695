#include "playlist_export.h"

#include "location.h"
#include "safe_write.h"

#include "formats/formats.h"
#include "formats/writing.h"
#include "playlist/processors.h"
#include "playlist/worker_threads.h"

#include <QDir>

#include <algorithm>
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
// Blocks made before they go to the sink, so that the output is never held whole.
constexpr std::size_t kBlocksPerRound = 16;

// Makes blocks first.. first + inRound - 1 into round, on up to threads
// threads, the caller's among them.
void makeRound(const formats::Writer& bytes, const formats::EntryText& text, std::size_t first,
               std::size_t inRound, std::vector<QByteArray>& round, int threads,
               const std::atomic<bool>* cancel) {
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const std::vector<Entry>& entries = text.entries().entries;
    const std::size_t count = entries.size();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t b = next++; b < inRound && !stop; b = next++) {
                if (cancelled()) {
                    stop = true;
                    break;
                }
                QByteArray& out = round[b];
                out.clear();
                const std::size_t begin = (first + b) * kBlockEntries;
                const std::size_t end = std::min(count, begin + kBlockEntries);
                for (std::size_t i = begin; i < end; ++i)
                    bytes.entry(text, static_cast<std::int64_t>(i) + 1, entries[i], out);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            failure = std::current_exception();
            stop = true;
        }
    };
    {
        playlist::WorkerThreads workers;
        workers.start(std::min<int>(threads, static_cast<int>(inRound)) - 1, work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (stop || cancelled())
        throw ExportCancelled();
}

// Writes the entries into the sink block by block; a large list's blocks are
// made on threads, a round of them at a time, and go to the sink in order.
// Throws ExportCancelled when the flag is seen, std::bad_alloc from any thread.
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
    const std::size_t blocks = (count + kBlockEntries - 1) / kBlockEntries;
    const int threads = blocks > 1 ? playlist::availableProcessors() : 1;
    std::vector<QByteArray> round(std::min(blocks, kBlocksPerRound));
    for (std::size_t first = 0; first < blocks; first += round.size()) {
        const std::size_t inRound = std::min(round.size(), blocks - first);
        makeRound(bytes, text, first, inRound, round, threads, cancel);
        for (std::size_t b = 0; b < inRound; ++b) {
            if (!sink.append(round[b]))
                return;
        }
    }
    if (bytes.tail) {
        QByteArray tail;
        bytes.tail(entries, tail);
        sink.append(tail);
    }
}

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
