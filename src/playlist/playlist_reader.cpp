#include "playlist_reader.h"

#include "line_ends.h"
#include "utf8_check.h"

#include <algorithm>

namespace korvelin {

namespace {
// The bytes whose rows and texts tell how much storage the whole file needs.
constexpr std::int64_t kSizingSample = 256 << 10;
// The size of the pieces the bytes are read in.
constexpr qsizetype kPiece = 4 << 20;
}  // namespace

PlaylistReader::PlaylistReader(TextEncoding encoding) : encoding_(encoding), builder_(encoding) {}

bool cutLines(const char* p, const char* end, PlaylistBuilder& builder) {
    if (builder.encoding() == TextEncoding::Utf8 && !isValidUtf8(QByteArrayView(p, end - p)))
        return false;
    const char* rest = forEachLine(
        p, end, [&builder](const char* b, const char* e, LineEnd) { builder.addLine(b, e); });
    if (rest != end)
        builder.addLine(rest, end[-1] == '\r' ? end - 1 : end);
    return true;
}

bool PlaylistReader::processLines(const char* p, const char* end) {
    return cutLines(p, end, builder_);
}

void PlaylistReader::sizeStorage() {
    if (!reserved_ && fedSize_ >= kSizingSample && expectedSize_ > fedSize_) {
        reserved_ = true;
        builder_.reserveScaled(static_cast<double>(expectedSize_) / static_cast<double>(fedSize_) *
                               1.02);
    }
}

bool PlaylistReader::feed(QByteArrayView bytes) {
    // A large first piece is taken in two, so that the storage is sized early.
    const std::int64_t toSample = kSizingSample - fedSize_;
    if (!reserved_ && expectedSize_ > kSizingSample && toSample > 0 && bytes.size() > toSample)
        return feedPiece(bytes.first(toSample)) && feedPiece(bytes.sliced(toSample));
    return feedPiece(bytes);
}

bool PlaylistReader::feedPiece(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* e = p + bytes.size();
    if (!carry_.isEmpty()) {
        const char* lineEnd = findLineEnd(p, e);
        carry_.append(p, lineEnd - p);
        if (lineEnd == e)
            return true;
        if (!processLines(carry_.constData(), carry_.constData() + carry_.size()))
            return false;
        carry_.resize(0);
        p = lineEnd + 1;
    }
    const char* last = afterLastLineEnd(p, e);
    if (!processLines(p, last))
        return false;
    carry_.append(last, e - last);

    fedSize_ += bytes.size();
    sizeStorage();
    return true;
}

bool PlaylistReader::finish() {
    const bool ok = processLines(carry_.constData(), carry_.constData() + carry_.size());
    carry_.clear();
    return ok;
}

int readPlaylist(PlaylistSource& source, LoadedPlaylist& out, const ReadOptions& options) {
    QByteArray buffer;
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1251}) {
        PlaylistReader reader(encoding);
        reader.setExpectedSize(source.expectedSize());
        // The bytes known at the start go on threads when there are many; the
        // rest, if the file has grown, one piece after another.
        ParallelRead parallel = readInParallel(source, options, reader);
        if (parallel.error != 0)
            return parallel.error;
        bool textOk = parallel.textOk;
        for (std::int64_t offset = parallel.bytesRead; textOk;) {
            int error = 0;
            const QByteArrayView piece = source.read(offset, kPiece, buffer, error);
            if (error != 0)
                return error;
            if (piece.isEmpty())
                break;
            offset += piece.size();
            textOk = reader.feed(piece);
        }
        // Windows-1251 accepts every byte, so the second reading always ends here.
        if ((textOk && reader.finish()) || encoding == TextEncoding::Windows1251) {
            out = reader.take();
            return 0;
        }
        // Not UTF-8 after all: read it again as Windows-1251, from the start.
    }
    return 0;
}

LoadedPlaylist parsePlaylist(QByteArrayView bytes, const ReadOptions& options) {
    MemorySource source(bytes);
    LoadedPlaylist result;
    readPlaylist(source, result, options);
    return result;
}

}  // namespace korvelin
