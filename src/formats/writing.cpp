#include "writing.h"

#include "entries/length_rules.h"
#include "playlist/playlist_data.h"
#include "playlist/utf8_check.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <iterator>

namespace korvelin::formats {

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

void appendNumber(QByteArray& out, std::int64_t n) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), n);
    out.append(digits, end.ptr - digits);
}

bool appendLength(QByteArray& out, QByteArrayView written) {
    const std::optional<std::int32_t> counted = entries::listedSeconds(written);
    if (!counted)
        return false;
    // Players read a plain value alike, its fraction too.
    if (const std::optional<QByteArrayView> plain = entries::plainSeconds(written))
        out.append(*plain);
    else
        appendNumber(out, *counted);
    return true;
}

std::optional<QByteArray> lengthBytes(QByteArrayView written) {
    QByteArray length;
    if (!appendLength(length, written))
        return std::nullopt;
    return length;
}

std::optional<qint64> lengthMilliseconds(QByteArrayView written) {
    const std::optional<std::int32_t> counted = entries::listedSeconds(written);
    if (!counted)
        return std::nullopt;
    const std::optional<QByteArrayView> plain = entries::plainSeconds(written);
    if (!plain)
        return qint64{*counted} * 1000;  // exact in a double as well
    // Up to 15 characters a decimal is read alike by any correct reading;
    // longer ones are left to Qt's.
    constexpr qsizetype kShort = 15;
    double seconds = 0;
    const char* end = plain->data() + plain->size();
    if (plain->size() > kShort || std::from_chars(plain->data(), end, seconds).ptr != end)
        seconds = plain->toByteArray().toDouble();
    const double ms = std::round(seconds * 1000.0);
    if (!(ms < 9.0e18))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

EntryText::EntryText(const entries::PlaylistEntries& entries, const QString& playlistFolder,
                     const QString& targetFolder)
    : entries_(entries),
      from_(QFile::encodeName(playlistFolder)),
      fromUtf8_(playlistFolder.toUtf8()),
      to_(targetFolder) {}

void EntryText::appendFile(QByteArray& out, const entries::Entry& entry) const {
    QByteArray scratch;
    const QByteArrayView written = validUtf8(utf8(entry.file), scratch);
    // Each thread keeps its room for the paths it makes.
    thread_local QByteArray path;
    bool relative = false;
    const entries::LocationKind kind = entries::locateUtf8(written, fromUtf8_, path, relative);
    if (kind != entries::LocationKind::Local || !relative)
        out.append(written);
    else if (!to_.appendRelativeUtf8(out, path))
        out.append(to_.relativePath(playlist::textFromUtf8(path)).toUtf8());
    entries::keepScratchSmall(path);
}

void EntryText::appendUri(QByteArray& out, const entries::Entry& entry) const {
    entries::appendLocationUri(out, utf8(entry.file), from_);
}

}  // namespace korvelin::formats
