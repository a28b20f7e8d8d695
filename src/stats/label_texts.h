#pragma once

#include <QString>

#include <cstdint>

namespace korvelin {

// The average length per track, 0 for a playlist without tracks; the labels
// and the statistics report show the same figure.
std::int64_t averageLength(std::int64_t totalLen, std::int32_t trackCnt);

// The three statistics lines of the main window.
QString trackCountLabel(std::int32_t trackCnt);
QString totalLengthLabel(std::int64_t totalLen);
QString averageLengthLabel(std::int64_t totalLen, std::int32_t trackCnt);

}  // namespace korvelin
