/*
 * Turns the rows of a loaded playlist into a histogram of track lengths with its longest and
 * shortest tracks, and words the numbers for display. lengthOverview runs the whole path: one pass
 * over the rows collects the counted lengths, and the bins and both extremes are then worked out
 * from that one vector, which stays in track order. Bin widths come from a fixed ascending table,
 * so every closed bin starts and ends at a multiple of a round number. The text functions only
 * read finished bins.
 */
#include "length_bins.h"

#include "length_rules.h"
#include "playlist/playlist_data.h"

#include <algorithm>

namespace korvelin::entries {

namespace {

// The open bin counts towards this limit, so the bulk beside it is fitted into one bin fewer.
constexpr std::int64_t kMaxBins = 20;

// Rounds down, for lengths of 0 or more.
std::int64_t binIndex(std::int64_t seconds, std::int64_t width) {
    // Division truncates towards zero, so at width 10 a length of -5 would share bin 0 with 5.
    return seconds / width;
}

// Longer first; the earlier track first among equals.
bool longer(const TrackLength& a, const TrackLength& b) {
    // partial_sort_copy is not stable: without the track number, equal lengths could come out in
    // any order.
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.track < b.track;
}

// Not the same as longer with its arguments swapped, which would put the later track first among
// equals.
bool shorter(const TrackLength& a, const TrackLength& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.track < b.track;
}

// The narrowest width that takes low..high in at most maxBins bins.
std::int64_t narrowestWidth(std::int64_t low, std::int64_t high, std::int64_t maxBins) {
    for (const std::int64_t width : binWidths()) {
        // Counts the bins touched, not the span: 9 and 11 are 2 s apart but take two bins of 10.
        if (binIndex(high, width) - binIndex(low, width) + 1 <= maxBins)
            return width;
    }
    // Not reached for 32-bit lengths of 0 or more with the limits used here: 2,147,483,647 /
    // 172,800,000 is 12, so 13 bins do.
    return binWidths().back();
}

// The length where 99 % of the tracks end: the longest of the shortest 99 %,
// rounded up.
std::int64_t bulkEnd(const std::vector<TrackLength>& lengths) {
    const std::size_t n = lengths.size();
    // 99 tracks give 9900 / 100 = 99, the longest itself; 100 tracks give 9999 / 100 = 99, the
    // second longest. With no tracks the rank would be 0 and the position below invalid, so the
    // caller returns early on an empty list.
    const std::size_t rank = (n * 99 + 99) / 100;  // ceil(0.99 n), from 1
    std::vector<std::int32_t> seconds(n);
    std::transform(lengths.begin(), lengths.end(), seconds.begin(),
                   [](const TrackLength& l) { return l.seconds; });
    const auto nth = seconds.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    // Puts only this rank in its place, cheaper than a full sort. It reorders the values, hence
    // the copy.
    std::nth_element(seconds.begin(), nth, seconds.end());
    return *nth;
}

template <typename Order>
std::vector<TrackLength> firstInOrder(const std::vector<TrackLength>& lengths, std::size_t n,
                                      Order order) {
    // partial_sort_copy fills exactly the size of its target, so an n above the number of lengths
    // gives them all.
    std::vector<TrackLength> out(std::min(n, lengths.size()));
    std::partial_sort_copy(lengths.begin(), lengths.end(), out.begin(), out.end(), order);
    return out;
}

}  // namespace

// Each track adds either one length or one to uncounted, so the two together make up the number of
// tracks. A cell that does not count, such as "-1", is passed over and a later one may still
// count.
TrackLengths trackLengths(const playlist::PlaylistRows& rows) {
    TrackLengths out;
    const playlist::TrackNames& tracks = rows.tracks();
    out.counted.reserve(static_cast<std::size_t>(tracks.count()));
    for (std::int32_t track = 1; track <= tracks.count(); ++track) {
        const std::size_t row = tracks.row(track);
        bool found = false;
        // Sub-item 1 is the title; every later one came from a length line.
        for (std::uint32_t sub = 2; sub <= rows.subItemCount(row) && !found; ++sub) {
            const QByteArrayView value = rows.subItemUtf8(row, sub);
            const std::optional<std::int32_t> seconds = listedSeconds(value);
            if (seconds) {
                out.counted.push_back({track, *seconds});
                found = true;
            }
        }
        if (!found)
            ++out.uncounted;
    }
    return out;
}

// The order matters: narrowestWidth takes the first width that fits. Built once, so the reference
// stays valid between calls.
const std::vector<std::int64_t>& binWidths() {
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    static const std::vector<std::int64_t> widths = {
        10,           15,           30,          kMinute,    2 * kMinute, 5 * kMinute, 10 * kMinute,
        15 * kMinute, 30 * kMinute, kHour,       2 * kHour,  3 * kHour,   6 * kHour,   12 * kHour,
        kDay,         2 * kDay,     5 * kDay,    10 * kDay,  20 * kDay,   50 * kDay,   100 * kDay,
        200 * kDay,   500 * kDay,   1000 * kDay, 2000 * kDay};
    return widths;
}

// Fits all lengths first, then tries the bulk alone. Take 200 tracks from 180 s, a bulk end of 300
// and a longest of 7200: all of them need width 600 (13 bins), the bulk fits width 10 (bins 18 to
// 30), so there are 13 closed bins up to 310 and an open one.
LengthBins binLengths(const std::vector<TrackLength>& lengths) {
    LengthBins out;
    if (lengths.empty())
        return out;
    const auto [lowest, highest] = std::minmax_element(
        lengths.begin(), lengths.end(),
        [](const TrackLength& a, const TrackLength& b) { return a.seconds < b.seconds; });
    const std::int64_t low = lowest->seconds;
    const std::int64_t high = highest->seconds;
    out.width = narrowestWidth(low, high, kMaxBins);
    std::int64_t closedHigh = high;
    // Below 100 tracks, 99 % of them end with the longest: no open bin.
    const std::int64_t bulk = bulkEnd(lengths);
    if (bulk < high) {
        const std::int64_t width = narrowestWidth(low, bulk, kMaxBins - 1);
        // Only a strictly narrower width is worth an open bin. At that width the longest track
        // would need more than 20 bins, so it lies past the closed ones and the open bin is never
        // empty.
        if (width < out.width) {
            out.width = width;
            closedHigh = bulk;
            out.lastOpen = true;
        }
    }
    const std::int64_t first = binIndex(low, out.width);
    const std::int64_t closed = binIndex(closedHigh, out.width) - first + 1;
    const std::int64_t count = closed + (out.lastOpen ? 1 : 0);
    out.bins.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        LengthBin& bin = out.bins[static_cast<std::size_t>(i)];
        bin.from = (first + i) * out.width;
        // One past the longest, because the upper edge is not part of a bin.
        bin.to = i < closed ? bin.from + out.width : high + 1;
    }
    for (const TrackLength& length : lengths) {
        // The cap acts only with an open bin: 7200 / 10 - 18 = 702 becomes 13, the last index.
        const std::int64_t index = std::min(binIndex(length.seconds, out.width) - first, count - 1);
        LengthBin& bin = out.bins[static_cast<std::size_t>(index)];
        ++bin.count;
        bin.total += length.seconds;
    }
    return out;
}

std::vector<TrackLength> longestTracks(const std::vector<TrackLength>& lengths, std::size_t n) {
    return firstInOrder(lengths, n, longer);
}

std::vector<TrackLength> shortestTracks(const std::vector<TrackLength>& lengths, std::size_t n) {
    return firstInOrder(lengths, n, shorter);
}

// The lengths must be collected before the rest. With fewer than ten counted tracks, some appear
// among both the longest and the shortest.
LengthOverview lengthOverview(const playlist::PlaylistRows& rows) {
    LengthOverview out;
    out.lengths = trackLengths(rows);
    out.bins = binLengths(out.lengths.counted);
    out.longest = longestTracks(out.lengths.counted, kExtremeTracks);
    out.shortest = shortestTracks(out.lengths.counted, kExtremeTracks);
    return out;
}

QString groupedNumber(std::int64_t value) {
    QString text = QString::number(value);
    const qsizetype sign = value < 0 ? 1 : 0;
    // Going from the right keeps the positions still to come valid. The sign is no digit:
    // "-500000" gets a space at 4 and stops at 1.
    for (qsizetype at = text.size() - 3; at > sign; at -= 3)
        text.insert(at, QChar(0x00A0));
    return text;
}

// Adding to the index instead of subtracting from the size avoids wrapping round when there are no
// bins.
bool isOpenBin(const LengthBins& bins, std::size_t index) {
    return bins.lastOpen && index + 1 == bins.bins.size();
}

QString binFromText(const LengthBins& bins, std::size_t index) {
    const QString from = durationText(bins.bins.at(index).from);
    return isOpenBin(bins, index) ? QStringLiteral("от ") + from : from;
}

QString binToText(const LengthBins& bins, std::size_t index) {
    return isOpenBin(bins, index) ? QString() : durationText(bins.bins.at(index).to);
}

// Hours are padded only after days: 3723 is "1:02:03", 90061 is "1 дн. 01:01:01". Whole days drop
// the clock part, so 86400 is "1 дн.".
QString durationText(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds / 3600 % 24;
    const std::int64_t minutes = seconds / 60 % 60;
    const auto two = [](std::int64_t v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    const QString secs = two(seconds % 60);
    if (days > 0 && seconds % 86400 == 0)
        return QStringLiteral("%1 дн.").arg(groupedNumber(days));
    if (days > 0)
        return QStringLiteral("%1 дн. %2:%3:%4")
            .arg(groupedNumber(days), two(hours), two(minutes), secs);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), secs);
    return QStringLiteral("%1:%2").arg(minutes).arg(secs);
}

}  // namespace korvelin::entries
