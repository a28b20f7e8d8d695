#pragma once

// PLS, the format Korvelin was made for: its description, and where its
// reading rules are.
//
// PLS is read by two sets of rules on purpose, side by side in pls_rules.h
// with why there are two: the list's (`pls::classify`, on the builder's hot
// path) and the entries' (`pls::keyOf`, for the check, the export and the
// repair).

#include "format.h"

namespace korvelin::formats {

const Format& pls();

}  // namespace korvelin::formats
