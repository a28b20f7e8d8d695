#pragma once

#include <cfloat>
#include <cmath>

namespace korvelin::playlist {

// std::nearbyint without the call into the maths library that it is on plain
// x86-64: halves to even, as the default rounding mode rounds the sum. The
// sign of a zero result may differ, which no caller can tell.
static_assert(FLT_EVAL_METHOD == 0, "roundHalfEven needs sums rounded to double");
inline double roundHalfEven(double x) {
    constexpr double kNoFraction = 4503599627370496.0;  // 2^52: no fraction bits left
    if (!(std::fabs(x) < kNoFraction))
        return x;  // already whole, or not a number
    const double shift = std::copysign(kNoFraction, x);
    return (x + shift) - shift;
}

}  // namespace korvelin::playlist
