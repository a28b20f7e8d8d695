#include "list_titles.h"

#include "playlist/line_reading.h"
#include "playlist/playlist_file.h"
#include "playlist/pls_line_rules.h"

#include <algorithm>
#include <new>

namespace korvelin::entries {

using playlist::LineEnd;
using playlist::TextEncoding;

namespace {

struct Cancelled {};

// Lines between two looks at the cancel flag.
constexpr std::int64_t kCancelStride = 1 << 14;

class TitleLineConsumer : public playlist::LineConsumer {
  public:
    explicit TitleLineConsumer(const std::atomic<bool>* cancel) : cancel_(cancel) {}

    void start(TextEncoding, std::int64_t) override {
        lines_.clear();
        line_ = 0;
    }
    void addLine(const char* begin, const char* end, LineEnd) override {
        ++line_;
        if (cancel_ && line_ % kCancelStride == 0 && cancel_->load(std::memory_order_relaxed))
            throw Cancelled{};
        // The list's own rule; the prefix is ASCII, so the encoding does not matter.
        if (playlist::rules::classify(begin, end).kind == playlist::LineKind::Title)
            lines_.push_back(line_);
    }
    TitleLines take() { return std::move(lines_); }

  private:
    const std::atomic<bool>* cancel_;
    TitleLines lines_;
    std::int64_t line_ = 0;
};

}  // namespace

std::int32_t listTrackAt(const TitleLines& titleLines, std::int64_t line) {
    const auto it = std::lower_bound(titleLines.begin(), titleLines.end(), line);
    if (it == titleLines.end() || *it != line)
        return 0;
    return static_cast<std::int32_t>(it - titleLines.begin() + 1);
}

std::int32_t listTrackOfEntry(const PlaylistEntries& entries, const TitleLines& titleLines,
                              std::int64_t number) {
    const auto it =
        std::lower_bound(entries.entries.begin(), entries.entries.end(), number,
                         [](const Entry& entry, std::int64_t n) { return entry.number < n; });
    if (it == entries.entries.end() || it->number != number || !it->title.present())
        return 0;
    return listTrackAt(titleLines, it->title.line);
}

TitleLines readTitleLines(QByteArrayView bytes) {
    playlist::MemorySource source(bytes);
    TitleLineConsumer consumer(nullptr);
    playlist::readLines(source, consumer);
    return consumer.take();
}

std::optional<TitleLines> readTitleLinesFile(const QString& path, const std::atomic<bool>* cancel) {
    playlist::OpenedPlaylist file = playlist::openPlaylistSource(path);
    if (!file.source)
        return std::nullopt;
    TitleLineConsumer consumer(cancel);
    try {
        if (playlist::readLines(*file.source, consumer) != 0)
            return std::nullopt;
    } catch (const Cancelled&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (cancel && cancel->load())
        return std::nullopt;
    return consumer.take();
}

}  // namespace korvelin::entries
