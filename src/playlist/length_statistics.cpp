#include "length_statistics.h"

#include "loaded_playlist.h"

#include <algorithm>

namespace korvelin::playlist {

void LengthStatistics::append(const LengthStatistics& later) {
    if (later.any_) {
        // The smallest and largest whole lengths, whatever the order.
        min_len_ = any_ ? std::min(min_len_, later.min_len_) : later.min_len_;
        max_len_ = any_ ? std::max(max_len_, later.max_len_) : later.max_len_;
        any_ = true;
    }
    if (deferred_) {
        for (const double seconds : later.inOrder_)
            defer(seconds);
        return;
    }
    // The total stays whole, so it is kept as a double here, as it is rounded.
    constexpr double kExactWhole = 9007199254740992.0;  // 2^53
    const std::vector<double>& lengths = later.inOrder_;
    auto total = static_cast<double>(total_len_);
    std::size_t i = 0;
    for (const WholeRun& run : later.wholeRuns_) {
        for (; i < run.begin; ++i)
            total = roundHalfEven(total + lengths[i]);
        // Below 2^53 every sum on the way is whole and exact, as each length
        // is at least 0; else the run's lengths are added one by one below.
        if (total + run.sum < kExactWhole) {
            total += run.sum;
            i = run.end;
        }
    }
    for (; i < lengths.size(); ++i)
        total = roundHalfEven(total + lengths[i]);
    total_len_ = static_cast<std::int64_t>(total);
}

void LengthStatistics::clear() {
    inOrder_.clear();
    wholeRuns_.clear();
    total_len_ = 0;
    min_len_ = 0;
    max_len_ = 0;
    any_ = false;
}

void LengthStatistics::report(PlaylistStats& stats) const {
    stats.total_len = total_len_;
    stats.min_len = min_len_;
    stats.max_len = max_len_;
}

}  // namespace korvelin::playlist
