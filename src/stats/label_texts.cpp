#include "label_texts.h"

#include "playlist/shown_number.h"

namespace korvelin::stats {

using playlist::shownNumber;

std::int64_t averageLength(std::int64_t total_len, std::int32_t track_cnt) {
    return track_cnt == 0 ? 0 : total_len / track_cnt;
}

// The prefixes are padded to one width so that the colons line up in the
// labels' fixed-pitch font.
QString trackCountLabel(std::int32_t track_cnt) {
    return QStringLiteral("Всего треков             : ") + shownNumber(track_cnt);
}

QString totalLengthLabel(std::int64_t total_len) {
    return QStringLiteral("Общая продолжительность  : ") + shownNumber(total_len) +
           QStringLiteral(" сек.");
}

QString averageLengthLabel(std::int64_t total_len, std::int32_t track_cnt) {
    return QStringLiteral("Средняя продолжительность: ") +
           shownNumber(averageLength(total_len, track_cnt)) + QStringLiteral(" сек.");
}

}  // namespace korvelin::stats
