#pragma once

// M3U and its UTF-8 form M3U8: Korvelin writes M3U8 (#EXTM3U, then #EXTINF
// and the path of each entry with a file).

#include "format.h"

namespace korvelin::formats {

const Format& m3u();

}  // namespace korvelin::formats
