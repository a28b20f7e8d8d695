#include "playlist_export.h"

#include "csv.h"
#include "length_rules.h"
#include "location.h"
#include "safe_write.h"

#include "playlist/playlist_data.h"
#include "playlist/processors.h"
#include "playlist/utf8_check.h"
#include "playlist/worker_threads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvelin::entries {

namespace {

struct FormatInfo {
    ExportFormat format;
    const char* extension;
    const char* filter;
};

constexpr FormatInfo kFormats[] = {
    {ExportFormat::M3u8, "m3u8", "M3U8 (*.m3u8)"},
    {ExportFormat::Xspf, "xspf", "XSPF (*.xspf)"},
    {ExportFormat::Csv, "csv", "CSV, таблица (*.csv)"},
    {ExportFormat::Pls, "pls", "PLS (*.pls)"},
};

const FormatInfo& infoOf(ExportFormat format) {
    return *std::find_if(std::begin(kFormats), std::end(kFormats),
                         [format](const FormatInfo& info) { return info.format == format; });
}

// Thrown out of a writer when the cancel flag is seen.
struct ExportCancelled {};

// Entries written as one block: between two looks at the cancel flag, and the
// share of work one thread takes at a time.
constexpr std::size_t kBlockEntries = 4096;
// Blocks made before they go to the sink, so that the output is never held whole.
constexpr std::size_t kBlocksPerRound = 16;

// A text's bytes as QString gives them back: plain UTF-8 as it is, anything
// else through QString, with U+FFFD where the list shows it. scratch holds
// the bytes in that case.
QByteArrayView validUtf8(QByteArrayView utf8, QByteArray& scratch) {
    if (playlist::isValidUtf8(utf8))
        return utf8;
    scratch = playlist::textFromUtf8(utf8).toUtf8();
    return scratch;
}

void appendText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    out.append(validUtf8(utf8, scratch));
}

// The length the new file gives, as bytes: see exportedLength.
std::optional<QByteArray> lengthBytes(QByteArrayView written) {
    const std::optional<std::int32_t> counted = listedSeconds(written);
    if (!counted)
        return std::nullopt;
    // Players read a plain value alike, its fraction too.
    if (const std::optional<QByteArrayView> plain = plainSeconds(written))
        return plain->toByteArray();
    return QByteArray::number(*counted);
}

// What every writer reads of the entries, shared by the threads: nothing in
// it changes while they write.
class EntryText {
  public:
    EntryText(const PlaylistEntries& entries, const QString& playlistFolder,
              const QString& targetFolder)
        : entries_(entries),
          from_(QFile::encodeName(playlistFolder)),
          fromUtf8_(playlistFolder.toUtf8()),
          to_(targetFolder) {}

    const PlaylistEntries& entries() const { return entries_; }
    QByteArrayView utf8(const EntryValue& value) const { return entries_.utf8(value); }

    static bool hasFile(const PlaylistEntries& entries, const Entry& entry) {
        return entry.file.present() && !entries.utf8(entry.file).isEmpty();
    }
    bool hasFile(const Entry& entry) const { return hasFile(entries_, entry); }

    // The file as the new file writes it: a relative path still names the
    // same file from the new folder; anything else as written.
    void appendFile(QByteArray& out, const Entry& entry) const {
        QByteArray scratch;
        const QByteArrayView written = validUtf8(utf8(entry.file), scratch);
        QByteArray path;
        bool relative = false;
        const LocationKind kind = locateUtf8(written, fromUtf8_, path, relative);
        if (kind == LocationKind::Local && relative)
            out.append(to_.relativePath(playlist::textFromUtf8(path)).toUtf8());
        else
            out.append(written);
    }

    // The entry's place as a URI, from its bytes: a percent escape of bytes
    // that are no UTF-8 names them still.
    QByteArray uri(const Entry& entry) const { return locationUri(utf8(entry.file), from_); }

  private:
    const PlaylistEntries& entries_;
    QByteArray from_;
    QByteArray fromUtf8_;
    RelativePaths to_;
};

// One format's bytes: what comes before the entries, each entry (n counts
// from 1), and what comes after.
struct FormatBytes {
    void (*head)(const PlaylistEntries& entries, QByteArray& out);
    void (*entry)(const EntryText& text, std::int64_t n, const Entry& entry, QByteArray& out);
    void (*tail)(const PlaylistEntries& entries, QByteArray& out);
};

void plsHead(const PlaylistEntries& entries, QByteArray& out) {
    out += "[playlist]\n";
    if (entries.playlistName.present()) {
        out += "PlaylistName=";
        appendText(out, entries.utf8(entries.playlistName));
        out += '\n';
    }
}

void plsEntry(const EntryText& text, std::int64_t n, const Entry& entry, QByteArray& out) {
    const QByteArray number = QByteArray::number(n);
    if (text.hasFile(entry)) {
        out += "File" + number + '=';
        text.appendFile(out, entry);
        out += '\n';
    }
    if (entry.title.present()) {
        out += "Title" + number + '=';
        appendText(out, text.utf8(entry.title));
        out += '\n';
    }
    out += "Length" + number + '=';
    const std::optional<QByteArray> length =
        entry.length.present() ? lengthBytes(text.utf8(entry.length)) : std::nullopt;
    out += length.value_or(QByteArrayLiteral("-1"));
    out += '\n';
}

void plsTail(const PlaylistEntries& entries, QByteArray& out) {
    out += "NumberOfEntries=" + QByteArray::number(static_cast<qint64>(entries.entries.size())) +
           "\nVersion=2\n";
}

void m3u8Head(const PlaylistEntries&, QByteArray& out) {
    out += "#EXTM3U\n";
}

void m3u8Entry(const EntryText& text, std::int64_t, const Entry& entry, QByteArray& out) {
    if (!text.hasFile(entry))
        return;
    out += "#EXTINF:";
    const std::optional<QByteArray> length =
        entry.length.present() ? lengthBytes(text.utf8(entry.length)) : std::nullopt;
    out += length.value_or(QByteArrayLiteral("-1"));
    out += ',';
    appendText(out, text.utf8(entry.title));
    out += '\n';
    const qsizetype start = out.size();
    text.appendFile(out, entry);
    // A line that starts with '#' is a directive, and players strip blanks
    // at a line's start: such a relative path gets the "./" that keeps it
    // the same path.
    if (out.size() > start && QByteArrayView("# \t\v\f").contains(out.at(start)))
        out.insert(start, "./");
    out += '\n';
}

void noTail(const PlaylistEntries&, QByteArray&) {}

// XML 1.0 takes no control characters but tab and the line ends, nor U+FFFE
// and U+FFFF: each such character becomes U+FFFD. Markup characters are
// escaped as the XML writer escapes text.
void appendXmlText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    const QByteArrayView valid = validUtf8(utf8, scratch);
    qsizetype run = 0;  // where the bytes not yet appended begin
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        const auto u = static_cast<unsigned char>(c);
        const char* replacement = nullptr;
        qsizetype width = 1;
        if (c == '<')
            replacement = "&lt;";
        else if (c == '>')
            replacement = "&gt;";
        else if (c == '&')
            replacement = "&amp;";
        else if (c == '"')
            replacement = "&quot;";
        else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            replacement = "\xEF\xBF\xBD";
        else if (u == 0xEF && i + 2 < valid.size() && valid[i + 1] == '\xBF' &&
                 (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
            replacement = "\xEF\xBF\xBD";
            width = 3;
        }
        if (!replacement)
            continue;
        out.append(valid.sliced(run, i - run));
        out.append(replacement);
        i += width - 1;
        run = i + 1;
    }
    out.append(valid.sliced(run));
}

void xmlElement(QByteArray& out, const char* indent, const char* name, QByteArrayView utf8) {
    out += indent;
    out += '<';
    out += name;
    out += '>';
    appendXmlText(out, utf8);
    out += "</";
    out += name;
    out += ">\n";
}

// Milliseconds of a length, none when they would not fit 64 bits.
std::optional<qint64> milliseconds(const QByteArray& length) {
    const double ms = std::round(length.toDouble() * 1000.0);
    if (!(ms < 9.0e18))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

void xspfHead(const PlaylistEntries& entries, QByteArray& out) {
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n";
    if (entries.playlistName.present())
        xmlElement(out, "  ", "title", entries.utf8(entries.playlistName));
    // An empty list is one empty element.
    const bool anyTrack =
        std::any_of(entries.entries.begin(), entries.entries.end(),
                    [&entries](const Entry& e) { return EntryText::hasFile(entries, e); });
    out += anyTrack ? "  <trackList>\n" : "  <trackList/>\n";
}

void xspfEntry(const EntryText& text, std::int64_t, const Entry& entry, QByteArray& out) {
    if (!text.hasFile(entry))
        return;
    out += "    <track>\n";
    xmlElement(out, "      ", "location", text.uri(entry));
    if (entry.title.present())
        xmlElement(out, "      ", "title", text.utf8(entry.title));
    if (entry.length.present()) {
        if (const std::optional<QByteArray> length = lengthBytes(text.utf8(entry.length))) {
            if (const std::optional<qint64> ms = milliseconds(*length))
                xmlElement(out, "      ", "duration", QByteArray::number(*ms));
        }
    }
    out += "    </track>\n";
}

void xspfTail(const PlaylistEntries& entries, QByteArray& out) {
    const bool anyTrack =
        std::any_of(entries.entries.begin(), entries.entries.end(),
                    [&entries](const Entry& e) { return EntryText::hasFile(entries, e); });
    if (anyTrack)
        out += "  </trackList>\n";
    out += "</playlist>\n";
}

void csvHead(const PlaylistEntries&, QByteArray& out) {
    out += csvTable(QStringLiteral("№;Название;Длительность;Файл"));
}

void csvEntry(const EntryText& text, std::int64_t n, const Entry& entry, QByteArray& out) {
    out += QByteArray::number(n) + ';';
    QByteArray scratch;
    appendCsvField(out, validUtf8(text.utf8(entry.title), scratch));
    out += ';';
    if (entry.length.present())
        out += lengthBytes(text.utf8(entry.length)).value_or(QByteArray());
    out += ';';
    QByteArray file;
    if (text.hasFile(entry))
        text.appendFile(file, entry);
    appendCsvField(out, file);
    out += "\r\n";
}

const FormatBytes& bytesOf(ExportFormat format) {
    static constexpr FormatBytes kPls{plsHead, plsEntry, plsTail};
    static constexpr FormatBytes kM3u8{m3u8Head, m3u8Entry, noTail};
    static constexpr FormatBytes kXspf{xspfHead, xspfEntry, xspfTail};
    static constexpr FormatBytes kCsv{csvHead, csvEntry, noTail};
    switch (format) {
        case ExportFormat::Pls:
            return kPls;
        case ExportFormat::M3u8:
            return kM3u8;
        case ExportFormat::Xspf:
            return kXspf;
        case ExportFormat::Csv:
            break;
    }
    return kCsv;
}

// Makes blocks first.. first + inRound - 1 into round, on up to threads
// threads, the caller's among them.
void makeRound(const FormatBytes& bytes, const EntryText& text, std::size_t first,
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
void writeEntries(const PlaylistEntries& entries, ExportFormat format,
                  const QString& playlistFolder, const QString& targetFolder, ByteSink& sink,
                  const std::atomic<bool>* cancel) {
    const FormatBytes& bytes = bytesOf(format);
    const EntryText text(entries, playlistFolder, targetFolder);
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
    QByteArray tail;
    bytes.tail(entries, tail);
    sink.append(tail);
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

std::optional<ExportFormat> formatOfPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const FormatInfo& info : kFormats) {
        if (suffix.compare(QLatin1String(info.extension), Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

QString formatExtension(ExportFormat format) {
    return QLatin1String(infoOf(format).extension);
}

QStringList exportFilters() {
    QStringList filters;
    for (const FormatInfo& info : kFormats)
        filters << QString::fromUtf8(info.filter);
    return filters;
}

std::optional<ExportFormat> formatOfFilter(const QString& filter) {
    for (const FormatInfo& info : kFormats) {
        if (filter == QString::fromUtf8(info.filter))
            return info.format;
    }
    return std::nullopt;
}

std::optional<QString> exportedLength(QByteArrayView written) {
    const std::optional<QByteArray> length = lengthBytes(written);
    if (!length)
        return std::nullopt;
    return QString::fromLatin1(*length);
}

QByteArray exportEntries(const PlaylistEntries& entries, ExportFormat format,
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
                      const QString& targetPath, ExportFormat format,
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
                       const QString& targetPath, ExportFormat format,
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

SaveResult saveEntriesAs(const QString& sourcePath, const QString& targetPath, ExportFormat format,
                         const std::atomic<bool>* cancel, ReadProgress* progress) {
    // Refused before the reading, which may take long.
    if (const QString refusal = targetRefusal(targetPath); !refusal.isEmpty())
        return saveFailed(targetPath, SaveOutcome::WriteFailed, refusal);
    try {
        const EntriesLoad load = readEntriesFile(sourcePath, cancel, progress);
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
