#pragma once

#include <cmath>

namespace korvelin::toolkit {

// Designed sizes are in twips; 15 twips make one device-independent pixel.
constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
constexpr double pixelsToTwips(int pixels) {
    return pixels * double{kTwipsPerPixel};
}

}  // namespace korvelin::toolkit
