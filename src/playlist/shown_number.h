#pragma once

#include <QString>

namespace korvelin::playlist {

// A number as the user sees it everywhere: one sign position (a blank for zero
// and positive numbers, '-' for negative ones), then the decimal digits.
QString shownNumber(qint64 value);

}  // namespace korvelin::playlist
