#include "writing.h"

#include "entries/length_rules.h"
#include "playlist/file_names.h"
#include "playlist/playlist_data.h"
#include "playlist/utf8_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace korvelin::formats {

namespace {

// The range a CheckedBytes of this thread found valid; none when empty.
thread_local const char* tCheckedBegin = nullptr;
thread_local const char* tCheckedEnd = nullptr;

bool inCheckedRange(QByteArrayView utf8) {
    const char* end = utf8.data() + utf8.size();
    return tCheckedBegin && utf8.data() >= tCheckedBegin && end <= tCheckedEnd &&
           !playlist::isUtf8Continuation(utf8.front()) &&
           (end == tCheckedEnd || !playlist::isUtf8Continuation(*end));
}

}  // namespace

CheckedBytes::CheckedBytes(const char* begin, const char* end) {
    if (begin < end && playlist::isValidUtf8(QByteArrayView(begin, end - begin))) {
        tCheckedBegin = begin;
        tCheckedEnd = end;
    }
}

CheckedBytes::~CheckedBytes() {
    tCheckedBegin = tCheckedEnd = nullptr;
}

bool isValidText(QByteArrayView utf8) {
    return utf8.isEmpty() || inCheckedRange(utf8) || playlist::isValidUtf8(utf8);
}

namespace {

// The bytes as QString gives them back: U+FFFD where the list shows it.
QByteArray shownUtf8(QByteArrayView utf8) {
    return playlist::textFromUtf8(utf8).toUtf8();
}

}  // namespace

QByteArrayView validUtf8(QByteArrayView utf8, QByteArray& scratch) {
    if (isValidText(utf8))
        return utf8;
    scratch = shownUtf8(utf8);
    return scratch;
}

void appendText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    out.append(validUtf8(utf8, scratch));
}

std::optional<QByteArray> lengthBytes(QByteArrayView written) {
    EntryBytes bytes;
    if (!bytes.addLength(written))
        return std::nullopt;
    QByteArray length;
    bytes.appendTo(length);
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

QByteArrayView EntryBytes::number(std::int64_t n) {
    Q_ASSERT(numberCount_ < kMaxNumbers);
    char* digits = numbers_[numberCount_++];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof numbers_[0], n);
    return QByteArrayView(digits, end.ptr - digits);
}

bool EntryBytes::addLength(QByteArrayView written) {
    const std::optional<std::int32_t> counted = entries::listedSeconds(written);
    if (!counted)
        return false;
    // Players read a plain value alike, its fraction too.
    if (const std::optional<QByteArrayView> plain = entries::plainSeconds(written))
        add(*plain);
    else
        add(number(*counted));
    return true;
}

void EntryBytes::appendTo(QByteArray& out) {
    const qsizetype at = out.size();
    if (out.capacity() < at + size_)
        out.reserve(std::max(at + size_, 2 * out.capacity()));
    out.resize(at + size_);
    char* to = out.data() + at;
    for (int i = 0; i < count_; ++i) {
        if (!parts_[i].isEmpty())
            std::memcpy(to, parts_[i].data(), static_cast<std::size_t>(parts_[i].size()));
        to += parts_[i].size();
    }
    count_ = 0;
    numberCount_ = 0;
    size_ = 0;
}

EntryText::EntryText(const entries::PlaylistEntries& entries, const QString& playlistFolder,
                     const QString& targetFolder)
    : entries_(entries), from_(playlist::nameBytes(playlistFolder)), to_(targetFolder) {}

QByteArrayView EntryText::file(const entries::Entry& entry, QByteArray& scratch) const {
    // The entry's own bytes, or in scratch those the list shows.
    const QByteArrayView written = validUtf8(utf8(entry.file), scratch);
    // Each thread keeps its room for the paths it makes.
    thread_local QByteArray path;
    bool relative = false;
    const entries::LocationKind kind = entries::locateUtf8(written, from_, path, relative);
    if (kind != entries::LocationKind::Local || !relative)
        return written;
    // path holds what is rewritten: scratch may be used again.
    scratch.resize(0);
    to_.appendRelative(scratch, path);
    entries::keepScratchSmall(path);
    // The steps the two folders do not share may be a name that is no UTF-8.
    if (!playlist::isValidUtf8(scratch))
        scratch = shownUtf8(scratch);
    return scratch;
}

void EntryText::appendUri(QByteArray& out, const entries::Entry& entry) const {
    entries::appendLocationUri(out, utf8(entry.file), from_);
}

}  // namespace korvelin::formats
