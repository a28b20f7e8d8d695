#include "playlist_data.h"

#include "shown_number.h"
#include "utf8_check.h"

#include <algorithm>

namespace korvelin::playlist {

namespace {

// Cuts a text to the shown length and marks the cut; cutBefore says that the
// bytes it was decoded from were cut already.
QString cutText(QString text, bool cutBefore, bool* wasCut) {
    if (text.size() > kMaxShownChars) {
        qsizetype n = kMaxShownChars;
        if (text.at(n - 1).isHighSurrogate())
            --n;  // never half a character
        text.truncate(n);
        cutBefore = true;
    }
    if (cutBefore)
        text += QChar(0x2026);
    if (wasCut)
        *wasCut = cutBefore;
    return text;
}

QString decodeShown(QByteArrayView utf8, bool* wasCut) {
    // Every UTF-16 unit takes at most three bytes, so this many bytes always
    // hold more than the shown characters.
    constexpr qsizetype kBytes = 3 * kMaxShownChars + 3;
    if (utf8.size() <= kBytes)
        return cutText(textFromUtf8(utf8), false, wasCut);
    qsizetype end = kBytes;
    while (end > 0 && isUtf8Continuation(utf8[end]))
        --end;
    return cutText(textFromUtf8(utf8.first(end)), true, wasCut);
}

}  // namespace

QString textFromUtf8(QByteArrayView utf8) {
    QString text = QString::fromUtf8(utf8);
    if (utf8.startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}

QString shownText(const QString& text) {
    return text.size() <= kMaxShownChars ? text : cutText(text, true, nullptr);
}

QByteArrayView TrackNames::titleUtf8(std::int32_t track) const {
    const auto i = static_cast<std::size_t>(track - 1);
    return QByteArrayView(pool_.data() + starts_[i], starts_[i + 1] - starts_[i]);
}

PlaylistRows::Stored PlaylistRows::stored(std::size_t index) const {
    if (lengthCells_)
        return {index, Row{static_cast<std::int32_t>(index + 1), 0}};
    if (index < firstPair_)  // kNoPair when there is none
        return {index, rows_[index]};
    const auto separator = [this](std::size_t i) {
        return Stored{i, Row{-static_cast<std::int32_t>(RowKind::Separator), rows_[i].firstCell}};
    };
    if (!pairBlocks_) {
        // Count row j's separator is shown at its place + j.
        std::size_t low = 0;
        std::size_t high = pairIndex_.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (pairIndex_[mid] + mid <= index)
                low = mid + 1;
            else
                high = mid;
        }
        // low pairs are shown from index or before, the last one's separator maybe at index.
        if (pairIndex_[low - 1] + low - 1 == index)
            return separator(pairIndex_[low - 1]);
        return {index - low, rows_[index - low]};
    }
    // The last block shown from index or before, then its rows one by one.
    const auto shownAt = [this](std::size_t block) {
        return block * kPairBlock + pairIndex_[block];
    };
    std::size_t low = firstPair_ / kPairBlock;
    std::size_t high = pairIndex_.size() - 1;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (shownAt(mid) <= index)
            low = mid;
        else
            high = mid - 1;
    }
    std::size_t shown = shownAt(low);
    for (std::size_t i = low * kPairBlock;; ++i) {
        if (rows_[i].kind() == RowKind::EntryCount) {
            if (index == shown)
                return separator(i);
            ++shown;
        }
        if (index == shown)
            return {i, rows_[i]};
        ++shown;
    }
}

void PlaylistRows::indexPairs() {
    pairIndex_.clear();
    if (pairs_ == 0)
        return;
    const std::size_t blocks = (rows_.size() + kPairBlock - 1) / kPairBlock;
    // Whichever is the smaller: a few count rows are found at once.
    pairBlocks_ = pairs_ > blocks;
    const std::size_t from = firstPair_ / kPairBlock;
    if (pairBlocks_) {
        pairIndex_.resize(blocks);
        std::fill(pairIndex_.begin(), pairIndex_.begin() + static_cast<std::ptrdiff_t>(from), 0u);
    } else {
        pairIndex_.reserve(pairs_);
    }
    std::uint32_t pairs = 0;
    for (std::size_t i = pairBlocks_ ? from * kPairBlock : firstPair_; i < rows_.size(); ++i) {
        if (pairBlocks_ && i % kPairBlock == 0)
            pairIndex_[i / kPairBlock] = pairs;
        if (rows_[i].kind() == RowKind::EntryCount) {
            ++pairs;
            if (!pairBlocks_)
                pairIndex_.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

QString PlaylistRows::text(std::size_t index) const {
    const Row r = row(index);
    switch (r.kind()) {
        case RowKind::Track:
            return shownNumber(r.number);
        case RowKind::Separator:
            return {};
        case RowKind::EntryCount:
            return QStringLiteral("Всего треков: ");
        case RowKind::Version:
            return QStringLiteral("Версия списка: ");
    }
    return {};
}

bool PlaylistRows::bold(std::size_t index) const {
    const RowKind kind = row(index).kind();
    return kind == RowKind::EntryCount || kind == RowKind::Version;
}

std::uint32_t PlaylistRows::cellCount(const Stored& s) const {
    if (lengthCells_)
        return lengthCells_->lengthUtf8(s.index) ? 1 : 0;
    if (s.row.kind() == RowKind::Separator)
        return 0;  // the count row after it holds the cells
    const std::size_t end =
        s.index + 1 < rows_.size() ? rows_[s.index + 1].firstCell : cellStarts_.size() - 1;
    return static_cast<std::uint32_t>(end - s.row.firstCell) + (s.row.emptyValue() ? 1 : 0);
}

std::uint32_t PlaylistRows::subItemCount(const Stored& s) const {
    return cellCount(s) + (s.row.kind() == RowKind::Track ? 1 : 0);
}

std::uint32_t PlaylistRows::subItemCount(std::size_t index) const {
    return subItemCount(stored(index));
}

QString PlaylistRows::subItem(std::size_t index, std::uint32_t subIndex) const {
    return cellText(index, subIndex, false).text;
}

QString PlaylistRows::shownSubItem(std::size_t index, std::uint32_t subIndex) const {
    return cellText(index, subIndex, true).text;
}

ShownCell PlaylistRows::shownCell(std::size_t index, std::uint32_t subIndex) const {
    return cellText(index, subIndex, true);
}

QByteArrayView PlaylistRows::subItemUtf8(std::size_t index, std::uint32_t subIndex) const {
    const Stored s = stored(index);
    if (subIndex == 0 || subIndex > subItemCount(s))
        return {};
    return subItemUtf8(s, subIndex);
}

QByteArrayView PlaylistRows::subItemUtf8(const Stored& s, std::uint32_t subIndex) const {
    const Row r = s.row;
    // A track's title lives with the other titles; its stored cells are lengths.
    std::uint32_t cell = subIndex - 1;
    if (r.kind() == RowKind::Track) {
        if (subIndex == 1)
            return tracks_.titleUtf8(r.number);
        cell = subIndex - 2;
        if (lengthCells_)
            return *lengthCells_->lengthUtf8(s.index);
    } else if (r.emptyValue()) {
        if (subIndex == 1)
            return QByteArrayView("", 0);
        cell = subIndex - 2;
    }
    const std::size_t i = r.firstCell + cell;
    return QByteArrayView(cellText_.data() + cellStarts_[i], cellStarts_[i + 1] - cellStarts_[i]);
}

ShownCell PlaylistRows::cellText(std::size_t index, std::uint32_t subIndex, bool shown) const {
    ShownCell result;
    // The shown row is looked up once: past the first count rows that is a search.
    const Stored s = stored(index);
    if (subIndex == 0 || subIndex > subItemCount(s))
        return result;
    const QByteArrayView utf8 = subItemUtf8(s, subIndex);
    result.text = shown ? decodeShown(utf8, &result.cut) : textFromUtf8(utf8);
    const Row r = s.row;
    if (r.kind() == RowKind::Track && subIndex == 1)
        return result;
    // Every stored cell after a summary row's value came from a length line.
    const bool isLength = r.kind() == RowKind::Track || subIndex > 1;
    if (isLength && !result.cut)
        result.text += QStringLiteral(" сек.");
    return result;
}

}  // namespace korvelin::playlist
