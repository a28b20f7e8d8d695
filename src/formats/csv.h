#pragma once

// CSV, a table for spreadsheets: a header, then one row of number, title,
// length and file for every entry, in the table form of entries/csv.h.

#include "format.h"

namespace korvelin::formats {

const Format& csv();

}  // namespace korvelin::formats
