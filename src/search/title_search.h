#pragma once

#include "playlist/playlist_data.h"

#include <QStringView>

#include <cstdint>

namespace korvelin::search {

// The smallest track number from first to last whose title contains the
// fragment, compared character for character; 0 when there is none. An empty
// fragment is found in every title that has at least one character.
std::int32_t findTitle(const playlist::TrackNames& names, std::int32_t first, std::int32_t last,
                       QStringView fragment);

}  // namespace korvelin::search
