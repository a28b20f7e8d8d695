#include "length_statistics.h"

#include "loaded_playlist.h"

#include <algorithm>

namespace korvelin {

void LengthStatistics::append(const LengthStatistics& later) {
    if (later.any_) {
        // The smallest and largest whole lengths, whatever the order.
        minLen_ = any_ ? std::min(minLen_, later.minLen_) : later.minLen_;
        maxLen_ = any_ ? std::max(maxLen_, later.maxLen_) : later.maxLen_;
        any_ = true;
    }
    for (const double seconds : later.inOrder_) {
        if (deferred_)
            inOrder_.push_back(seconds);
        else
            addToTotal(seconds);
    }
}

void LengthStatistics::clear() {
    inOrder_.clear();
    totalLen_ = 0;
    minLen_ = 0;
    maxLen_ = 0;
    any_ = false;
}

void LengthStatistics::report(PlaylistStats& stats) const {
    stats.totalLen = totalLen_;
    stats.minLen = minLen_;
    stats.maxLen = maxLen_;
}

}  // namespace korvelin
