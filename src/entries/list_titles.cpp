/*
 * Translates entry numbers into track numbers of the list and explains a miss. An entry is found
 * by its number, then its title line is looked up among the lines the list took for titles, where
 * the position plus one is the track. Both vectors must be ascending, as the lookups are binary
 * searches. With tracksInOrder set, the entry number serves as the track number without the second
 * lookup. 0 means no track throughout.
 */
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

// Points into entries.entries, so it holds only while that vector is unchanged; null when no entry
// has the number.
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
    // The title is checked before this shortcut, so an entry without one gives 0 here too.
    if (entries.tracksInOrder)
        return static_cast<std::int32_t>(number);
    return listTrackAt(entries.titleLines, entry->title.line);
}

namespace {

// The position of a value in an ascending vector, looked for at the last
// position found and the one after it first, since findings come in line order
// and their entries and title lines mostly do too; none when it is not there.
template <typename T, typename Key>
bool findNear(const std::vector<T>& sorted, std::int64_t value, std::size_t& at, Key key) {
    if (at < sorted.size() && key(sorted[at]) == value)
        return true;
    // Stepping on by one saves a search when the next finding belongs to the next entry.
    if (at + 1 < sorted.size() && key(sorted[at + 1]) == value) {
        ++at;
        return true;
    }
    // Searches the whole vector, since the value may also lie before the last position. A miss
    // leaves that position as it was.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), value,
                                     [&](const T& item, std::int64_t v) { return key(item) < v; });
    if (it == sorted.end() || key(*it) != value)
        return false;
    at = static_cast<std::size_t>(it - sorted.begin());
    return true;
}

}  // namespace

// Overwrites every listTrack, so an earlier number cannot linger. Findings out of order still get
// the right track, only with more searching.
void numberInList(std::vector<Finding>& findings, const PlaylistEntries& entries,
                  std::int32_t trackCount) {
    std::size_t entry = 0;
    std::size_t title = 0;
    const auto number = [](const Entry& e) { return e.number; };
    const auto line = [](std::int64_t l) { return l; };
    for (Finding& finding : findings) {
        finding.listTrack = 0;
        if (entries.tracksInOrder) {
            // Trusting the order needs no lookup, only the range 1 to trackCount; findings of no
            // entry stay at 0.
            if (finding.entry > 0 && finding.entry <= trackCount)
                finding.listTrack = static_cast<std::int32_t>(finding.entry);
            continue;
        }
        if (finding.entry <= 0 || !findNear(entries.entries, finding.entry, entry, number))
            continue;
        const EntryValue& titleLine = entries.entries[entry].title;
        if (!titleLine.present() || !findNear(entries.titleLines, titleLine.line, title, line))
            continue;
        const auto track = static_cast<std::int32_t>(title + 1);
        // The title lines may number more than the tracks the caller's list has; no finding may
        // point past its end.
        finding.listTrack = track <= trackCount ? track : 0;
    }
}

// Meant for an entry already known to have no track: it does not check that, and one that is
// listed would get the general last sentence, as does a number with no entry.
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
