/*
 * Maps entries to the rows of the displayed list by one of three rules: a stored table, a track
 * number carried by the entry's title, or equal positions. Lookups by entry number first turn the
 * number into an index into the entries, which must ascend by number, and then ask the join held
 * in the same PlaylistEntries. Tracks count from 1, so 0 is free to mean that the list has no row
 * for the entry.
 */
#include "track_entry_join.h"

#include "playlist_entries.h"

#include <algorithm>
#include <limits>

namespace korvelin::entries {

namespace {

// The position of a value in an ascending vector, looked for at the position
// found last and the one after it first, since entries mostly come in the
// order of their lines; false when it is not there.
template <typename Sorted, typename Key>
bool findNear(const Sorted& sorted, std::int64_t value, std::size_t& at, Key key) {
    using T = typename Sorted::value_type;
    // The caller's position is both hint and result. The bounds checks let it start at 0 even for
    // an empty vector, and a failed search leaves it unchanged, so the next search still starts
    // from the last match.
    if (at < sorted.size() && key(sorted[at]) == value)
        return true;
    if (at + 1 < sorted.size() && key(sorted[at + 1]) == value) {
        ++at;
        return true;
    }
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), value,
                                     [&](const T& item, std::int64_t v) { return key(item) < v; });
    // lower_bound stops at the first item not below the value, which may be a larger one, so
    // equality still has to be checked.
    if (it == sorted.end() || key(*it) != value)
        return false;
    at = static_cast<std::size_t>(it - sorted.begin());
    return true;
}

// Widens unsigned line numbers to the signed 64-bit type that findNear compares in.
const auto kSame = [](auto v) { return static_cast<std::int64_t>(v); };
const auto kNumber = [](const Entry& e) { return e.number; };

// The index of the entry numbered N, -1 for none.
std::int64_t indexOf(const PlaylistEntries& entries, std::int64_t number) {
    std::size_t at = 0;
    if (number <= 0 || !findNear(entries.entries, number, at, kNumber))
        return -1;
    return static_cast<std::int64_t>(at);
}

}  // namespace

TrackEntryJoin::TrackEntryJoin(const std::vector<std::uint32_t>& trackLines,
                               const std::vector<std::uint32_t>& entryTitleLines)
    : trackCount_(static_cast<std::int32_t>(trackLines.size())),
      trackOf_(entryTitleLines.size(), 0) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < entryTitleLines.size(); ++i) {
        if (entryTitleLines[i] != 0 && findNear(trackLines, entryTitleLines[i], at, kSame))
            trackOf_[i] = static_cast<std::int32_t>(at + 1);
    }
}

TrackEntryJoin TrackEntryJoin::byListTitles(std::int32_t trackCount) {
    TrackEntryJoin join;
    join.kind_ = Kind::ListTitles;
    join.trackCount_ = trackCount;
    return join;
}

TrackEntryJoin TrackEntryJoin::identity(std::size_t count) {
    TrackEntryJoin join;
    join.kind_ = Kind::Identity;
    join.trackCount_ = static_cast<std::int32_t>(count);
    return join;
}

std::int32_t TrackEntryJoin::trackOfEntry(const PlaylistEntries& entries, std::size_t index) const {
    switch (kind_) {
        case Kind::Stored:
            return index < trackOf_.size() ? trackOf_[index] : 0;
        case Kind::ListTitles: {
            // Checked before the title is read, since the index comes from the caller.
            if (index >= entries.entries.size())
                return 0;
            const EntryValue& title = entries.entries[index].title;
            // The title's own track number counts from 0, hence the added 1.
            return title.present() && title.inList() ? static_cast<std::int32_t>(title.track()) + 1
                                                     : 0;
        }
        case Kind::Identity:
            return index < static_cast<std::size_t>(trackCount_)
                       ? static_cast<std::int32_t>(index) + 1
                       : 0;
    }
    return 0;
}

std::int32_t listTrackOfEntry(const PlaylistEntries& entries, std::int64_t number) {
    const std::int64_t index = indexOf(entries, number);
    return index < 0 ? 0 : entries.join.trackOfEntry(entries, static_cast<std::size_t>(index));
}

std::vector<std::int32_t> numberInList(const FindingList& findings,
                                       const PlaylistEntries& entries) {
    std::vector<std::int32_t> tracks(findings.size());
    std::size_t entry = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& finding = findings[i];
        // A finding without a positive entry number, or whose number matches no entry, keeps the 0
        // its slot was created with. Consecutive findings on one entry match at the hint.
        if (finding.entry > 0 && findNear(entries.entries, finding.entry, entry, kNumber))
            tracks[i] = entries.join.trackOfEntry(entries, entry);
    }
    return tracks;
}

QString notInListReason(const PlaylistEntries& entries, std::int64_t number) {
    const std::int64_t index = indexOf(entries, number);
    const Entry* entry = index < 0 ? nullptr : &entries.entries[static_cast<std::size_t>(index)];
    if (entry && !entry->title.present())
        return QStringLiteral(
                   "Запись %1 не показана в списке: у неё нет строки названия "
                   "«Title%1=», а список показывает только треки с названием.")
            .arg(number);
    // Tested after the missing title, because an entry without one has its own explanation. An
    // unknown number skips both tests and gets the general sentence below.
    if (entry && entries.join.trackOfEntry(entries, static_cast<std::size_t>(index)) == 0)
        return QStringLiteral(
                   "Запись %1 не показана в списке: её название в строке %2 "
                   "начинается не с «Title» (ключ в другом регистре или с пробелом "
                   "впереди), а список берёт названия только из строк, которые "
                   "начинаются так.")
            .arg(number)
            .arg(entry->title.line);
    return QStringLiteral("Запись %1 не показана в списке.").arg(number);
}

}  // namespace korvelin::entries
