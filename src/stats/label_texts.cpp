#include "label_texts.h"

#include "playlist/shown_number.h"

namespace korvelin {

std::int64_t averageLength(std::int64_t totalLen, std::int32_t trackCnt) {
    return trackCnt == 0 ? 0 : totalLen / trackCnt;
}

// The prefixes are padded to one width so that the colons line up in the
// labels' fixed-pitch font.
QString trackCountLabel(std::int32_t trackCnt) {
    return QStringLiteral("Всего треков             : ") + shownNumber(trackCnt);
}

QString totalLengthLabel(std::int64_t totalLen) {
    return QStringLiteral("Общая продолжительность  : ") + shownNumber(totalLen) +
           QStringLiteral(" сек.");
}

QString averageLengthLabel(std::int64_t totalLen, std::int32_t trackCnt) {
    return QStringLiteral("Средняя продолжительность: ") +
           shownNumber(averageLength(totalLen, trackCnt)) + QStringLiteral(" сек.");
}

}  // namespace korvelin
