#include "length_statistics.h"

#include "loaded_playlist.h"

namespace korvelin {

void LengthStatistics::report(PlaylistStats& stats) const {
    stats.totalLen = totalLen_;
    stats.minLen = minLen_;
    stats.maxLen = maxLen_;
}

}  // namespace korvelin
