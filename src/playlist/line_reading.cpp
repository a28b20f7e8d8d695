#include "line_reading.h"

#include "chunked_read.h"
#include "line_ends.h"
#include "utf8_check.h"

#include <algorithm>
#include <utility>

namespace korvelin::playlist {

namespace {

// The bytes after which the storage is sized for the whole file.
constexpr std::int64_t kSizingSample = 256 << 10;
// The size of the pieces the bytes are read in.
constexpr qsizetype kPiece = 4 << 20;

}  // namespace

bool LineCutter::pass(const char* begin, const char* end) {
    // Line ends are ASCII, so the bytes up to the last one are whole sequences;
    // the open line after it is checked once it is whole.
    const char* checkedEnd = afterLastLineEnd(begin, end);
    if (encoding_ == TextEncoding::Utf8 && !isValidUtf8(QByteArrayView(begin, checkedEnd - begin)))
        return false;
    const char* rest =
        forEachLine(begin, end, [this](const char* b, const char* e, LineEnd lineEnd) {
            consumer_.addLine(b, e, lineEnd);
        });
    carry_.append(rest, end - rest);
    return true;
}

bool LineCutter::feed(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* e = p + bytes.size();
    // The line left open by the bytes before ends in these, or goes on.
    while (!carry_.isEmpty()) {
        if (p == e)
            return true;
        const bool afterCr = carry_.endsWith('\r');
        const char* lineEnd = afterCr ? p : findLineEnd(p, e);
        if (lineEnd == e) {
            carry_.append(p, e - p);
            return true;
        }
        // Through the line end, and the byte after a CR, which tells CR LF from CR.
        const char* through = afterCr ? p + 1 : std::min(e, lineEnd + (*lineEnd == '\r' ? 2 : 1));
        QByteArray line = std::exchange(carry_, QByteArray());
        line.append(p, through - p);
        if (!pass(line.constData(), line.constData() + line.size()))
            return false;
        p = through;
    }
    return pass(p, e);
}

bool LineCutter::finish() {
    const QByteArray rest = std::exchange(carry_, QByteArray());
    if (encoding_ == TextEncoding::Utf8 && !isValidUtf8(rest))
        return false;
    forEachLineToEnd(rest.constData(), rest.constData() + rest.size(),
                     [this](const char* b, const char* e, LineEnd lineEnd) {
                         consumer_.addLine(b, e, lineEnd);
                     });
    return true;
}

namespace {

// One reading in one encoding: the bytes the chunked road did not take, in
// pieces. 0, or an errno; textOk false when they are not UTF-8 after all.
int readRest(PlaylistSource& source, LineConsumer& consumer, LineCutter& cutter,
             std::int64_t offset, bool& textOk) {
    const std::int64_t expected = source.expectedSize();
    bool sized = offset > 0 || expected <= kSizingSample;
    ReadBuffer buffer;
    while (textOk) {
        int error = 0;
        // The first piece stops at the sample, after which the storage is sized.
        const qsizetype n = sized ? kPiece : static_cast<qsizetype>(kSizingSample - offset);
        const QByteArrayView piece = source.read(offset, n, buffer, error);
        if (error != 0)
            return error;
        if (piece.isEmpty())
            break;
        offset += piece.size();
        textOk = cutter.feed(piece);
        if (!sized && offset >= kSizingSample) {
            sized = true;
            if (expected > offset)
                consumer.expectMore(static_cast<double>(expected) / static_cast<double>(offset) *
                                    1.02);
        }
    }
    textOk = textOk && cutter.finish();
    return 0;
}

}  // namespace

int readLines(PlaylistSource& source, LineConsumer& consumer, const ReadOptions& options,
              TextEncoding* encoding) {
    for (const TextEncoding tried : {TextEncoding::Utf8, TextEncoding::Windows1251}) {
        consumer.start(tried, source.expectedSize());
        LineCutter cutter(tried, consumer);
        // The bytes known at the start go on threads when there are many; the
        // rest, if the file has grown, one piece after another.
        const ChunkedRead chunked = readInChunks(source, options, tried, consumer, cutter);
        if (chunked.error != 0)
            return chunked.error;
        bool textOk = chunked.textOk;
        if (textOk) {
            if (const int error = readRest(source, consumer, cutter, chunked.bytesRead, textOk))
                return error;
        }
        // Windows-1251 accepts every byte, so the second reading always ends here.
        if (textOk || tried == TextEncoding::Windows1251) {
            consumer.finish();
            if (encoding)
                *encoding = tried;
            return 0;
        }
        // Not UTF-8 after all: read it again as Windows-1251, from the start.
    }
    return 0;
}

namespace {

struct PairedPart final : LinePart {
    std::unique_ptr<LinePart> first, second;
    void addLine(const char* begin, const char* end, LineEnd lineEnd) override {
        first->addLine(begin, end, lineEnd);
        second->addLine(begin, end, lineEnd);
    }
    void clear() override {
        first->clear();
        second->clear();
    }
    void startsFile() override {
        first->startsFile();
        second->startsFile();
    }
};

}  // namespace

void PairedConsumer::start(TextEncoding encoding, std::int64_t expectedBytes) {
    first_.start(encoding, expectedBytes);
    second_.start(encoding, expectedBytes);
}

void PairedConsumer::expectMore(double factor) {
    first_.expectMore(factor);
    second_.expectMore(factor);
}

void PairedConsumer::finish() {
    first_.finish();
    second_.finish();
}

std::unique_ptr<LinePart> PairedConsumer::newPart() {
    auto part = std::make_unique<PairedPart>();
    part->first = first_.newPart();
    part->second = second_.newPart();
    if (!part->first || !part->second)
        return nullptr;
    return part;
}

// Parts come from newPart(), so they are pairs.
bool PairedConsumer::hasRoomFor(const LinePart& part) const {
    const auto& pair = static_cast<const PairedPart&>(part);
    return first_.hasRoomFor(*pair.first) && second_.hasRoomFor(*pair.second);
}

void PairedConsumer::makeRoomFor(const LinePart& part, double factor) {
    const auto& pair = static_cast<const PairedPart&>(part);
    if (!first_.hasRoomFor(*pair.first))
        first_.makeRoomFor(*pair.first, factor);
    if (!second_.hasRoomFor(*pair.second))
        second_.makeRoomFor(*pair.second, factor);
}

std::function<void()> PairedConsumer::place(LinePart& part) {
    auto& pair = static_cast<PairedPart&>(part);
    std::function<void()> a = first_.place(*pair.first);
    std::function<void()> b = second_.place(*pair.second);
    if (!a)
        return b;
    if (!b)
        return a;
    return [a = std::move(a), b = std::move(b)] {
        a();
        b();
    };
}

QByteArrayView MemorySource::read(std::int64_t offset, qsizetype n, ReadBuffer&, int&) {
    const qsizetype start = std::min<qsizetype>(offset, bytes_.size());
    return bytes_.sliced(start, std::min(n, bytes_.size() - start));
}

}  // namespace korvelin::playlist
