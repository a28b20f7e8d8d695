#include "findings.h"

#include <algorithm>

namespace korvelin::entries {

QString findingText(FindingKind kind) {
    switch (kind) {
        case FindingKind::FileNotFound:
            return QStringLiteral("Файл не найден");
        case FindingKind::FolderNotFile:
            return QStringLiteral("Папка вместо файла");
        case FindingKind::NoAccess:
            return QStringLiteral("Нет доступа");
        case FindingKind::OtherSystemPath:
            return QStringLiteral("Путь другой системы");
        case FindingKind::BackslashInPath:
            return QStringLiteral("Обратная косая черта в пути");
        case FindingKind::RepeatedEntry:
            return QStringLiteral("Повтор записи");
        case FindingKind::NoFilePath:
            return QStringLiteral("Нет пути к файлу");
        case FindingKind::ExtinfWithoutPath:
            return QStringLiteral("#EXTINF без пути");
        case FindingKind::NoTrackLocation:
            return QStringLiteral("Нет адреса записи");
        case FindingKind::NoTitle:
            return QStringLiteral("Нет названия");
        case FindingKind::RepeatedNumber:
            return QStringLiteral("Номер повторяется");
        case FindingKind::EntriesOutOfOrder:
            return QStringLiteral("Записи не по порядку");
        case FindingKind::TitlesApart:
            return QStringLiteral("Названия отдельно от файлов");
        case FindingKind::LengthNotNumber:
            return QStringLiteral("Длительность не число");
        case FindingKind::FractionalLength:
            return QStringLiteral("Дробная длительность");
        case FindingKind::EntryCountMismatch:
            return QStringLiteral("Число записей не совпадает");
        case FindingKind::KeyInOtherCase:
            return QStringLiteral("Ключ в другом регистре");
        case FindingKind::LeadingZeros:
            return QStringLiteral("Номер с нулями впереди");
        case FindingKind::BlankBeforeKey:
            return QStringLiteral("Пробел перед ключом");
        case FindingKind::BlankBeforeEquals:
            return QStringLiteral("Пробел перед знаком =");
        case FindingKind::UnrecognisedLine:
            return QStringLiteral("Строка не распознана");
        case FindingKind::ByteOrderMark:
            return QStringLiteral("Метка порядка байтов");
        case FindingKind::LinesBeforeHeader:
            return QStringLiteral("Строки до заголовка");
        case FindingKind::BlankBeforeHeader:
            return QStringLiteral("Пробел перед заголовком");
        case FindingKind::NoPlaylistHeader:
            return QStringLiteral("Нет заголовка [playlist]");
        case FindingKind::Windows1251:
            return QStringLiteral("Кодировка Windows-1251");
    }
    return {};
}

bool readsDifferently(FindingKind kind) {
    switch (kind) {
        case FindingKind::BackslashInPath:
        case FindingKind::EntriesOutOfOrder:
        case FindingKind::TitlesApart:
        case FindingKind::FractionalLength:
        case FindingKind::LeadingZeros:
        case FindingKind::BlankBeforeEquals:
        case FindingKind::ByteOrderMark:
        case FindingKind::LinesBeforeHeader:
        case FindingKind::BlankBeforeHeader:
        case FindingKind::Windows1251:
            return true;
        case FindingKind::FileNotFound:
        case FindingKind::FolderNotFile:
        case FindingKind::NoAccess:
        case FindingKind::OtherSystemPath:
        case FindingKind::RepeatedEntry:
        case FindingKind::NoFilePath:
        case FindingKind::ExtinfWithoutPath:
        case FindingKind::NoTrackLocation:
        case FindingKind::NoTitle:
        case FindingKind::RepeatedNumber:
        case FindingKind::LengthNotNumber:
        case FindingKind::EntryCountMismatch:
        case FindingKind::KeyInOtherCase:
        case FindingKind::BlankBeforeKey:
        case FindingKind::UnrecognisedLine:
        case FindingKind::NoPlaylistHeader:
            break;
    }
    return false;
}

namespace {

// More runs than this are sorted in one piece: looking at each run's next
// finding for every finding would cost more than the copy saves.
constexpr std::size_t kMaxMergedRuns = 64;

}  // namespace

void FindingList::sortByLine() {
    if (!std::is_sorted(begin(), end(), lineOrder))
        std::stable_sort(begin(), end(), lineOrder);
}

namespace {

constexpr std::size_t kPackedBlock = std::size_t{1} << 16;
// The most bytes a finding packs into: a tag and four numbers of 10 bytes at most.
constexpr std::size_t kMostPacked = 1 + 4 * 10;

// Tag bits beside the kind.
constexpr std::uint8_t kSameLine = 0x20, kSameEntry = 0x40, kNoDetail = 0x80;
constexpr std::uint8_t kKindBits = 0x1F;
static_assert(kFindingKindCount <= kKindBits + 1, "a kind fits the tag");
// The tags whose kind bits name no kind tell a finding that differs from the
// one before in its kind alone, as the findings of one written key do: the
// tag is all of it.
constexpr int kRepeatCodes = kKindBits + 1 - kFindingKindCount;
static_assert(kRepeatCodes * 8 >= kFindingKindCount, "every kind has a repeat tag");

// The tag of a finding of the kind before, one line and one entry on, with no
// detail, as the closing findings of entries one a line are: a tag no repeat
// takes.
constexpr std::uint8_t kNextTag = 0xFF;
static_assert((kNextTag & kKindBits) - kFindingKindCount + kRepeatCodes * (kNextTag >> 5) >=
                  kFindingKindCount,
              "the next tag is no repeat's");

std::uint8_t repeatTag(FindingKind kind) {
    const int k = static_cast<int>(kind);
    return static_cast<std::uint8_t>((kFindingKindCount + k % kRepeatCodes) |
                                     ((k / kRepeatCodes) << 5));
}

void putNumber(std::vector<std::uint8_t>& out, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7)
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
    out.push_back(static_cast<std::uint8_t>(n));
}

// The difference of two numbers, small either way: zigzag, then 7 bits a byte.
// Taken modulo 2^64, so that entry numbers far apart do not overflow.
void putDifference(std::vector<std::uint8_t>& out, std::int64_t to, std::int64_t from) {
    const std::uint64_t d = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    putNumber(out, (d << 1) ^ (d >> 63 ? ~std::uint64_t{0} : 0));
}

std::uint64_t number(const std::uint8_t*& at) {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return n;
    }
}

// The number a difference was taken from.
std::int64_t afterDifference(std::int64_t from, const std::uint8_t*& at) {
    const std::uint64_t n = number(at);
    const std::uint64_t d = (n >> 1) ^ (n & 1 ? ~std::uint64_t{0} : 0);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + d);
}

}  // namespace

void PackedFindings::push_back(const Finding& finding) {
    if (blocks_.empty() || blocks_.back().bytes.size() + kMostPacked > kPackedBlock) {
        blocks_.emplace_back();
        // The first block grows as a vector does, so that a few findings take little.
        if (blocks_.size() > 1)
            blocks_.back().bytes.reserve(kPackedBlock);
    }
    Block& block = blocks_.back();
    std::vector<std::uint8_t>& out = block.bytes;
    const bool sameLine = finding.line == last_.line;
    const bool sameEntry = finding.entry == last_.entry;
    const bool noDetail = finding.detail.offset == 0 && finding.detail.size == 0;
    if (sameLine && sameEntry && !noDetail && last_.hasDetail &&
        finding.detail.size == last_.detailSize &&
        std::int64_t{finding.detail.offset} + finding.detail.size == last_.detailEnd) {
        out.push_back(repeatTag(finding.kind));
    } else if (noDetail && finding.kind == last_.kind && finding.line == last_.line + 1 &&
               // Taken modulo 2^64, as the differences are.
               static_cast<std::uint64_t>(finding.entry) ==
                   static_cast<std::uint64_t>(last_.entry) + 1) {
        out.push_back(kNextTag);
        last_.hasDetail = false;
    } else {
        out.push_back(static_cast<std::uint8_t>(
            static_cast<std::uint8_t>(finding.kind) | (sameLine ? kSameLine : 0) |
            (sameEntry ? kSameEntry : 0) | (noDetail ? kNoDetail : 0)));
        if (!sameLine)
            putDifference(out, finding.line, last_.line);
        if (!sameEntry)
            putDifference(out, finding.entry, last_.entry);
        if (!noDetail) {
            putDifference(out, finding.detail.offset, last_.detailEnd);
            putNumber(out, finding.detail.size);
            last_.detailEnd =
                static_cast<std::int64_t>(finding.detail.offset) + finding.detail.size;
            last_.detailSize = finding.detail.size;
        }
        last_.hasDetail = !noDetail;
    }
    last_.line = finding.line;
    last_.entry = finding.entry;
    last_.kind = finding.kind;
    ++block.count;
    ++size_;
}

void PackedFindings::append(PackedFindings&& other, std::int64_t lineShift,
                            std::int64_t detailShift) {
    if (other.empty())
        return;
    // A block that restarts already is read from its own start, shifted alike.
    for (Block& block : other.blocks_) {
        if (block.restarts) {
            block.start.line += lineShift;
            block.start.detailEnd += detailShift;
        }
    }
    Block& first = other.blocks_.front();
    if (!first.restarts) {
        first.restarts = true;
        first.start = Last{lineShift, 0, detailShift};
    }
    // The room left in the last block would stay unused beside the next list's
    // blocks: many lists taken so would keep half a block each.
    other.blocks_.back().bytes.shrink_to_fit();
    blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    size_ += other.size_;
    // Packed on against all that the last of them is, shifted as they are.
    last_ = other.last_;
    last_.line += lineShift;
    last_.detailEnd += detailShift;
    other.clear();
}

void PackedFindings::unpack(const std::uint8_t*& at, Last& last, Finding& finding) {
    const std::uint8_t tag = *at++;
    if (tag == kNextTag) {
        finding.kind = last.kind;
        finding.line = static_cast<std::int32_t>(++last.line);
        last.entry = static_cast<std::int64_t>(static_cast<std::uint64_t>(last.entry) + 1);
        finding.entry = last.entry;
        finding.detail = TextRef{};
        last.hasDetail = false;
        return;
    }
    if ((tag & kKindBits) >= kFindingKindCount) {
        // Line, entry and detail as the finding before.
        finding.kind = static_cast<FindingKind>((tag & kKindBits) - kFindingKindCount +
                                                kRepeatCodes * (tag >> 5));
        finding.line = static_cast<std::int32_t>(last.line);
        finding.entry = last.entry;
        finding.detail =
            TextRef{static_cast<std::uint32_t>(last.detailEnd - last.detailSize), last.detailSize};
        last.kind = finding.kind;
        return;
    }
    finding.kind = static_cast<FindingKind>(tag & kKindBits);
    last.kind = finding.kind;
    if (!(tag & kSameLine))
        last.line = afterDifference(last.line, at);
    if (!(tag & kSameEntry))
        last.entry = afterDifference(last.entry, at);
    finding.line = static_cast<std::int32_t>(last.line);
    finding.entry = last.entry;
    finding.detail = TextRef{};
    if (!(tag & kNoDetail)) {
        const std::int64_t offset = afterDifference(last.detailEnd, at);
        const auto size = static_cast<std::uint32_t>(number(at));
        finding.detail = TextRef{static_cast<std::uint32_t>(offset), size};
        last.detailEnd = offset + size;
        last.detailSize = size;
    }
    last.hasDetail = !(tag & kNoDetail);
}

void PackedFindings::sortByLine() {
    if (std::is_sorted(begin(), end(), lineOrder))
        return;
    // Where each run of ascending lines starts; on one line the kinds may be
    // in any order. Each run's reading stops where the next starts.
    std::vector<const_iterator> runs{begin()};
    std::int32_t lastLine = 0;
    for (const_iterator i = begin(); i != end() && runs.size() <= kMaxMergedRuns; ++i) {
        if (i->line < lastLine) {
            runs.back().stop_ = i.index();
            runs.push_back(i);
        }
        lastLine = i->line;
    }
    if (runs.size() > kMaxMergedRuns) {
        std::vector<Finding> all(begin(), end());
        std::stable_sort(all.begin(), all.end(), lineOrder);
        PackedFindings sorted;
        for (const Finding& finding : all)
            sorted.push_back(finding);
        *this = std::move(sorted);
        return;
    }
    std::vector<std::size_t> left(blocks_.size());
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        left[b] = blocks_[b].count;
    PackedFindings sorted;
    // One line's findings, from every run in the runs' order: sorted by kind
    // alone they keep the order std::stable_sort keeps.
    std::vector<Finding> line;
    while (takeLowestLine(runs, left, line)) {
        if (line.size() > 1)
            std::stable_sort(line.begin(), line.end(),
                             [](const Finding& a, const Finding& b) { return a.kind < b.kind; });
        for (const Finding& finding : line)
            sorted.push_back(finding);
    }
    *this = std::move(sorted);
}

bool PackedFindings::takeLowestLine(std::vector<const_iterator>& runs,
                                    std::vector<std::size_t>& left, std::vector<Finding>& line) {
    std::int32_t lowest = 0;
    bool any = false;
    for (const const_iterator& run : runs) {
        if (run.index_ < run.stop_ && (!any || run->line < lowest)) {
            lowest = run->line;
            any = true;
        }
    }
    line.clear();
    for (const_iterator& run : runs) {
        while (run.index_ < run.stop_ && run->line == lowest) {
            line.push_back(*run);
            const std::size_t b = run.block();
            ++run;
            // A block every run has passed is let go: no run reads it again.
            if (--left[b] == 0)
                std::vector<std::uint8_t>().swap(blocks_[b].bytes);
        }
    }
    return any;
}

}  // namespace korvelin::entries
