#pragma once

#include <QString>

#include <cstdint>

namespace korvelin::stats {

// The average length per track, 0 for a playlist without tracks; the labels
// and the statistics report show the same figure.
std::int64_t averageLength(std::int64_t total_len, std::int32_t track_cnt);

// The three statistics lines of the main window.
QString trackCountLabel(std::int32_t track_cnt);
QString totalLengthLabel(std::int64_t total_len);
QString averageLengthLabel(std::int64_t total_len, std::int32_t track_cnt);

}  // namespace korvelin::stats
