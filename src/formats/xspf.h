#pragma once

// XSPF, the XML playlist: Korvelin writes each entry with a file as a
// <track> with its location as a URI, its title and its duration in
// milliseconds.

#include "format.h"

namespace korvelin::formats {

const Format& xspf();

}  // namespace korvelin::formats
