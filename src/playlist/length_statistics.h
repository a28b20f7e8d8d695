#pragma once

#include "round_half_even.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace korvelin::playlist {

struct PlaylistStats;

// A length as the statistics count it: rounded half to even, when its number
// is 0 or more and fits 32 bits. Unknown lengths (-1 for streams) and values
// beyond any real duration give nothing.
inline std::optional<std::int32_t> countedLength(double seconds) {
    if (!(seconds >= 0))
        return std::nullopt;
    const double rounded = roundHalfEven(seconds);
    if (rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

// The statistics of the length lines, counted in file order: the total is
// rounded half to even after every length, so it depends on the order.
class LengthStatistics {
  public:
    // Deferred statistics keep their lengths in order instead of a total, to be
    // added after the lengths of an earlier part of the file (append).
    explicit LengthStatistics(bool deferred = false) : deferred_(deferred) {}

    void count(double seconds) {
        const std::optional<std::int32_t> counted = countedLength(seconds);
        if (!counted)
            return;
        const std::int32_t whole = *counted;
        if (!any_) {
            any_ = true;
            min_len_ = whole;
            max_len_ = whole;
        } else {
            if (seconds > max_len_)
                max_len_ = whole;
            if (seconds < min_len_)
                min_len_ = whole;
        }
        if (deferred_)
            defer(seconds);
        else
            addToTotal(seconds);
    }

    // Counts the lengths of a later part of the file, which must be deferred.
    void append(const LengthStatistics& later);
    // Forgets every length, keeping the room of a deferred list.
    void clear();

    // Fills the length fields of stats.
    void report(PlaylistStats& stats) const;

  private:
    void addToTotal(double seconds) {
        total_len_ =
            static_cast<std::int64_t>(roundHalfEven(static_cast<double>(total_len_) + seconds));
    }

    // Whole lengths in a row, which a whole total below 2^53 takes without
    // any rounding: such a run can be added at once.
    struct WholeRun {
        std::size_t begin;  // in inOrder_
        std::size_t end;
        double sum;  // exact while below 2^53
    };

    void defer(double seconds) {
        if (seconds == std::floor(seconds)) {
            if (!wholeRuns_.empty() && wholeRuns_.back().end == inOrder_.size()) {
                ++wholeRuns_.back().end;
                wholeRuns_.back().sum += seconds;
            } else {
                wholeRuns_.push_back({inOrder_.size(), inOrder_.size() + 1, seconds});
            }
        }
        inOrder_.push_back(seconds);
    }

    bool deferred_;
    std::vector<double> inOrder_;  // the counted lengths, when deferred
    std::vector<WholeRun> wholeRuns_;
    std::int64_t total_len_ = 0;
    std::int32_t min_len_ = 0;  // 0 with no counted length
    std::int32_t max_len_ = 0;
    bool any_ = false;
};

}  // namespace korvelin::playlist
