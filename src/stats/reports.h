#pragma once

#include <QString>

#include <cstdint>

namespace korvelin::stats {

// The text of info2: the total length in seconds, minutes, ... years, one
// line each, every line ending in CR LF.
QString totalInUnitsReport(std::int64_t total_len);

// The text of info3: the shortest and the longest length, their mean and the
// average per track, one line each, every line ending in CR LF.
QString statisticsReport(std::int32_t min_len, std::int32_t max_len, std::int64_t total_len,
                         std::int32_t track_cnt);

}  // namespace korvelin::stats
