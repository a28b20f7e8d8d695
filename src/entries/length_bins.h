#pragma once

// The track lengths of a loaded list as a histogram: the lengths the
// statistics count, binned at a round width, and the longest and shortest
// tracks.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvelin::playlist {
class PlaylistRows;
}

namespace korvelin::entries {

// A track with a counted length.
struct TrackLength {
    std::int32_t track = 0;    // the track's number in the list, from 1
    std::int32_t seconds = 0;  // rounded half to even, as the statistics count it
    friend bool operator==(const TrackLength& a, const TrackLength& b) {
        return a.track == b.track && a.seconds == b.seconds;
    }
};

struct TrackLengths {
    std::vector<TrackLength> counted;  // in track order
    std::int64_t uncounted = 0;        // tracks without a counted length
};

// Each track's length as the list shows it: the first of its length cells
// whose number the statistics count. Lengths that belong to no track (before
// the first row, after a summary row) are left out.
TrackLengths trackLengths(const playlist::PlaylistRows& rows);

// Seconds from `from` up to, not including, `to`.
struct LengthBin {
    std::int64_t from = 0;
    std::int64_t to = 0;  // of an open bin: one past its longest track
    std::int64_t count = 0;
    std::int64_t total = 0;  // the sum of the bin's whole lengths
};

struct LengthBins {
    std::int64_t width = 0;  // seconds; 0 with no bins
    std::vector<LengthBin> bins;
    // The last bin is open, "от X": it gathers the few tracks far longer than
    // the rest, whatever their lengths, and is not `width` wide.
    bool lastOpen = false;
};

// The widths a histogram may take, narrow to wide: 10, 15, 30 seconds, then
// round numbers of whole minutes, up to 2,000 days, which takes every 32-bit
// length in 20 bins or fewer.
const std::vector<std::int64_t>& binWidths();

// Bins of the narrowest width that takes the lengths in at most 20 bins,
// starting at a multiple of it. Widths grow at most 2.5 times a step, so that
// gives 8 bins or more unless the lengths span less than 8 bins of 10 seconds
// (one track, or all equal: one bin). No length, no bins. Empty bins between
// others are kept.
// The bins are made for the bulk: when the 1 % longest tracks would make them
// wider, the width is the one for the lengths up to where 99 % of the tracks
// end, in at most 19 bins, and a last open bin takes the tracks after them.
LengthBins binLengths(const std::vector<TrackLength>& lengths);

// The n longest and the n shortest tracks, the earlier track first among equals.
std::vector<TrackLength> longestTracks(const std::vector<TrackLength>& lengths, std::size_t n);
std::vector<TrackLength> shortestTracks(const std::vector<TrackLength>& lengths, std::size_t n);

// Everything the picture of the lengths shows.
struct LengthOverview {
    TrackLengths lengths;
    LengthBins bins;
    std::vector<TrackLength> longest;
    std::vector<TrackLength> shortest;
};
constexpr std::size_t kExtremeTracks = 5;
LengthOverview lengthOverview(const playlist::PlaylistRows& rows);

// A duration of 0 seconds or more for people: "0:05", "3:07", "1:02:03",
// "12 дн. 01:02:03", "2 000 дн.".
QString durationText(std::int64_t seconds);

// A whole number with its digits in groups of three, as Russian texts write
// it: "500 000", with no-break spaces so that it never falls apart.
QString groupedNumber(std::int64_t value);

// A bin's edges for people: "3:00" and "3:15", or "от 6:15" and an empty
// upper edge for the open bin.
QString binFromText(const LengthBins& bins, std::size_t index);
QString binToText(const LengthBins& bins, std::size_t index);
bool isOpenBin(const LengthBins& bins, std::size_t index);

}  // namespace korvelin::entries
