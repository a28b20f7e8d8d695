#include "list_titles.h"

#include <algorithm>

namespace korvelin::entries {

std::int32_t listTrackAt(const TitleLines& titleLines, std::int64_t line) {
    const auto it = std::lower_bound(titleLines.begin(), titleLines.end(), line);
    if (it == titleLines.end() || *it != line)
        return 0;
    return static_cast<std::int32_t>(it - titleLines.begin() + 1);
}

namespace {

const Entry* findEntry(const PlaylistEntries& entries, std::int64_t number) {
    const auto it =
        std::lower_bound(entries.entries.begin(), entries.entries.end(), number,
                         [](const Entry& entry, std::int64_t n) { return entry.number < n; });
    return it == entries.entries.end() || it->number != number ? nullptr : &*it;
}

}  // namespace

std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number) {
    const Entry* entry = findEntry(entries, number);
    if (!entry || !entry->title.present())
        return 0;
    return listTrackAt(entries.titleLines, entry->title.line);
}

QString notInListReason(const PlaylistEntries& entries, std::int64_t number) {
    const Entry* entry = findEntry(entries, number);
    if (entry && !entry->title.present())
        return QStringLiteral("Запись %1 не показана в списке: у неё нет строки названия "
                              "«Title%1=», а список показывает только треки с названием.")
            .arg(number);
    if (entry && listTrackAt(entries.titleLines, entry->title.line) == 0)
        return QStringLiteral("Запись %1 не показана в списке: её название в строке %2 "
                              "начинается не с «Title» (ключ в другом регистре или с пробелом "
                              "впереди), а список берёт названия только из строк, которые "
                              "начинаются так.")
            .arg(number)
            .arg(entry->title.line);
    return QStringLiteral("Запись %1 не показана в списке.").arg(number);
}

}  // namespace korvelin::entries
