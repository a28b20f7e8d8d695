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

void FindingList::resize(std::size_t count) {
    while (size_ < count) {
        if (blocks_.empty() || blocks_.back().size() == kBlock)
            blocks_.emplace_back().reserve(kBlock);
        std::vector<Finding>& last = blocks_.back();
        const std::size_t grown = std::min(kBlock, last.size() + (count - size_));
        size_ += grown - last.size();
        last.resize(grown);
    }
    while (size_ > count) {
        std::vector<Finding>& last = blocks_.back();
        const std::size_t cut = std::min(last.size(), size_ - count);
        last.resize(last.size() - cut);
        size_ -= cut;
        if (last.empty())
            blocks_.pop_back();
    }
}

namespace {

// More runs than this are sorted in one piece: looking at each run's next
// finding for every finding would cost more than the copy saves.
constexpr std::size_t kMaxMergedRuns = 64;

}  // namespace

void FindingList::sortByLine() {
    if (std::is_sorted(begin(), end(), lineOrder))
        return;
    // Where each run of ascending lines starts; on one line the kinds may be in any order.
    std::vector<std::size_t> at{0};
    for (std::size_t i = 1; i < size_ && at.size() <= kMaxMergedRuns; ++i) {
        if ((*this)[i].line < (*this)[i - 1].line)
            at.push_back(i);
    }
    if (at.size() > kMaxMergedRuns) {
        std::stable_sort(begin(), end(), lineOrder);
        return;
    }
    std::vector<std::size_t> ends(at.begin() + 1, at.end());
    ends.push_back(size_);
    std::vector<std::size_t> left(blocks_.size());
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        left[b] = blocks_[b].size();
    FindingList sorted;
    // One line's findings, from every run in the runs' order: sorted by kind
    // alone they keep the order std::stable_sort keeps.
    std::vector<Finding> line;
    for (;;) {
        std::int32_t lowest = 0;
        bool any = false;
        for (std::size_t r = 0; r < at.size(); ++r) {
            if (at[r] < ends[r] && (!any || (*this)[at[r]].line < lowest)) {
                lowest = (*this)[at[r]].line;
                any = true;
            }
        }
        if (!any)
            break;
        line.clear();
        for (std::size_t r = 0; r < at.size(); ++r) {
            for (; at[r] < ends[r] && (*this)[at[r]].line == lowest; ++at[r]) {
                line.push_back((*this)[at[r]]);
                // A block every run has passed is let go.
                const std::size_t b = at[r] >> kBlockShift;
                if (--left[b] == 0)
                    std::vector<Finding>().swap(blocks_[b]);
            }
        }
        if (line.size() > 1)
            std::stable_sort(line.begin(), line.end(),
                             [](const Finding& a, const Finding& b) { return a.kind < b.kind; });
        for (const Finding& finding : line)
            sorted.push_back(finding);
    }
    *this = std::move(sorted);
}

}  // namespace korvelin::entries
