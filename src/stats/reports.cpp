#include "reports.h"

#include "label_texts.h"
#include "playlist/shown_number.h"

namespace korvelin::stats {

using playlist::shownNumber;

namespace {

void appendLine(QString& text, const QString& label, std::int64_t value) {
    text += label;
    text += shownNumber(value);
    text += QStringLiteral("\r\n");
}

}  // namespace

QString totalInUnitsReport(std::int64_t total_len) {
    // Each unit is taken afresh from the total, so 100000 s gives 27 hours and
    // 1 day side by side. Integer division stays exact beyond 2^53 seconds,
    // where dividing doubles would not; a month is four weeks.
    struct Unit {
        const char16_t* label;
        std::int64_t seconds;
    };
    static constexpr Unit kUnits[] = {
        {u"Секунд: ", 1},      {u"Минут: ", 60},        {u"Часов: ", 3600},   {u"Дней: ", 86400},
        {u"Недель: ", 604800}, {u"Месяцев: ", 2419200}, {u"Лет: ", 31536000},
    };
    QString text;
    for (const Unit& unit : kUnits)
        appendLine(text, QString::fromUtf16(unit.label), total_len / unit.seconds);
    return text;
}

QString statisticsReport(std::int32_t min_len, std::int32_t max_len, std::int64_t total_len,
                         std::int32_t track_cnt) {
    // The sum of two 32-bit lengths needs 64 bits.
    const std::int64_t mean = (std::int64_t{min_len} + max_len) / 2;
    QString text;
    appendLine(text, QStringLiteral("Минимально: "), min_len);
    appendLine(text, QStringLiteral("Максимально: "), max_len);
    appendLine(text, QStringLiteral("Среднее арифметическое: "), mean);
    appendLine(text, QStringLiteral("В среднем по списку: "), averageLength(total_len, track_cnt));
    return text;
}

}  // namespace korvelin::stats
