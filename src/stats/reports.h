#pragma once

#include <QString>

#include <cstdint>

namespace korvelin::stats {

// The text of info2: the total length in seconds, minutes, ... years, one
// line each, every line ending in CR LF.
QString totalInUnitsReport(std::int64_t totalLen);

// The text of info3: the shortest and the longest length, their mean and the
// average per track, one line each, every line ending in CR LF.
QString statisticsReport(std::int32_t minLen, std::int32_t maxLen, std::int64_t totalLen,
                         std::int32_t trackCnt);

}  // namespace korvelin::stats
