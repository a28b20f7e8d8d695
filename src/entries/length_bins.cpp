#include "length_bins.h"

#include "playlist/length_statistics.h"
#include "playlist/playlist_data.h"
#include "playlist/pls_line_rules.h"

#include <algorithm>

namespace korvelin::entries {

namespace {

constexpr std::int64_t kMaxBins = 20;

// Rounds down, for lengths of 0 or more.
std::int64_t binIndex(std::int64_t seconds, std::int64_t width) {
    return seconds / width;
}

// Longer first; the earlier track first among equals.
bool longer(const TrackLength& a, const TrackLength& b) {
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.track < b.track;
}

bool shorter(const TrackLength& a, const TrackLength& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.track < b.track;
}

template <typename Order>
std::vector<TrackLength> firstInOrder(const std::vector<TrackLength>& lengths, std::size_t n,
                                      Order order) {
    std::vector<TrackLength> out(std::min(n, lengths.size()));
    std::partial_sort_copy(lengths.begin(), lengths.end(), out.begin(), out.end(), order);
    return out;
}

}  // namespace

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
            const std::optional<std::int32_t> seconds = playlist::countedLength(
                playlist::rules::leadingNumber(value.data(), value.data() + value.size()));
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

LengthBins binLengths(const std::vector<TrackLength>& lengths) {
    LengthBins out;
    if (lengths.empty())
        return out;
    const auto [lowest, highest] = std::minmax_element(
        lengths.begin(), lengths.end(),
        [](const TrackLength& a, const TrackLength& b) { return a.seconds < b.seconds; });
    const std::int64_t low = lowest->seconds;
    const std::int64_t high = highest->seconds;
    const std::vector<std::int64_t>& widths = binWidths();
    out.width = widths.back();
    for (const std::int64_t width : widths) {
        if (binIndex(high, width) - binIndex(low, width) + 1 <= kMaxBins) {
            out.width = width;
            break;
        }
    }
    const std::int64_t first = binIndex(low, out.width);
    const std::int64_t count = binIndex(high, out.width) - first + 1;
    out.bins.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        LengthBin& bin = out.bins[static_cast<std::size_t>(i)];
        bin.from = (first + i) * out.width;
        bin.to = bin.from + out.width;
    }
    for (const TrackLength& length : lengths) {
        LengthBin& bin =
            out.bins[static_cast<std::size_t>(binIndex(length.seconds, out.width) - first)];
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

LengthOverview lengthOverview(const playlist::PlaylistRows& rows) {
    LengthOverview out;
    out.lengths = trackLengths(rows);
    out.bins = binLengths(out.lengths.counted);
    out.longest = longestTracks(out.lengths.counted, kExtremeTracks);
    out.shortest = shortestTracks(out.lengths.counted, kExtremeTracks);
    return out;
}

QString durationText(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds / 3600 % 24;
    const std::int64_t minutes = seconds / 60 % 60;
    const auto two = [](std::int64_t v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    const QString secs = two(seconds % 60);
    if (days > 0 && seconds % 86400 == 0)
        return QStringLiteral("%1 дн.").arg(days);
    if (days > 0)
        return QStringLiteral("%1 дн. %2:%3:%4").arg(days).arg(two(hours), two(minutes), secs);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), secs);
    return QStringLiteral("%1:%2").arg(minutes).arg(secs);
}

}  // namespace korvelin::entries
