/*
 * Checks the texts of the two statistics reports: the total length in seven units, and the
 * minimum, maximum, mean and average per track. The tables hold only the numbers as shown, and
 * report() joins them to the labels to build the expected text. A last test spells out two
 * complete texts without that helper, so the layout is also checked against plain literals.
 */
#include "stats/reports.h"

#include <QTest>

#include <cstdint>
#include <limits>

using namespace korvelin;

namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// The shown numbers of one report, separated by '|'.
QString asShown(const char* numbers) {
    return QString::fromLatin1(numbers);
}

// A report text from its labels and the shown numbers, each line ending in CR LF.
QString report(const QStringList& labels, const QString& numbers) {
    // Each value keeps its leading blank. The label already ends in one, so a non-negative number
    // follows two blanks, while a negative one has its minus in place of the second.
    const QStringList shown = numbers.split(QLatin1Char('|'));
    // A wrong count is a mistake in the table, not in the tested code. It stops the program before
    // shown[i] could be read past its end.
    if (shown.size() != labels.size())
        qFatal("a row of the table has the wrong number of values");
    QString text;
    for (int i = 0; i < labels.size(); ++i)
        text += labels[i] + shown[i] + QStringLiteral("\r\n");
    return text;
}

// The order must match the columns of the table, as report() pairs labels and numbers by position.
const QStringList kUnitLabels{
    QStringLiteral("Секунд: "), QStringLiteral("Минут: "),  QStringLiteral("Часов: "),
    QStringLiteral("Дней: "),   QStringLiteral("Недель: "), QStringLiteral("Месяцев: "),
    QStringLiteral("Лет: "),
};

const QStringList kStatisticsLabels{
    QStringLiteral("Минимально: "),
    QStringLiteral("Максимально: "),
    QStringLiteral("Среднее арифметическое: "),
    QStringLiteral("В среднем по списку: "),
};

}  // namespace

class TestReports : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void totalInUnits_data();
    void totalInUnits();
    void statistics_data();
    void statistics();
    void workedExamplesVerbatim();
};

void TestReports::totalInUnits_data() {
    QTest::addColumn<qint64>("total");
    // Seconds, minutes, hours, days, weeks, months, years as shown.
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64{0} << asShown(" 0| 0| 0| 0| 0| 0| 0");
    // Every unit shows the whole total, not what the larger units leave over: 100000 / 60 = 1666
    // minutes, 100000 / 3600 = 27 hours and 100000 / 86400 = 1 day.
    QTest::newRow("worked example") << qint64{100000} << asShown(" 100000| 1666| 27| 1| 0| 0| 0");
    QTest::newRow("the load's fixture") << qint64{773} << asShown(" 773| 12| 0| 0| 0| 0| 0");
    QTest::newRow("59") << qint64{59} << asShown(" 59| 0| 0| 0| 0| 0| 0");
    QTest::newRow("a minute") << qint64{60} << asShown(" 60| 1| 0| 0| 0| 0| 0");
    QTest::newRow("3599") << qint64{3599} << asShown(" 3599| 59| 0| 0| 0| 0| 0");
    QTest::newRow("an hour") << qint64{3600} << asShown(" 3600| 60| 1| 0| 0| 0| 0");
    QTest::newRow("86399") << qint64{86399} << asShown(" 86399| 1439| 23| 0| 0| 0| 0");
    QTest::newRow("a day") << qint64{86400} << asShown(" 86400| 1440| 24| 1| 0| 0| 0");
    // One second short of a week: the days still show 6 and the weeks 0. The pairs around the
    // other limits work the same way.
    QTest::newRow("604799") << qint64{604799} << asShown(" 604799| 10079| 167| 6| 0| 0| 0");
    QTest::newRow("a week") << qint64{604800} << asShown(" 604800| 10080| 168| 7| 1| 0| 0");
    QTest::newRow("2419199") << qint64{2419199} << asShown(" 2419199| 40319| 671| 27| 3| 0| 0");
    // A month is four weeks, not a calendar month.
    QTest::newRow("a month") << qint64{2419200} << asShown(" 2419200| 40320| 672| 28| 4| 1| 0");
    // A year is 365 days, or 31536000 seconds. One second less is 364 whole days, which is exactly
    // 13 months of 28 days, so the thirteenth month is full before the first year is.
    QTest::newRow("31535999") << qint64{31535999}
                              << asShown(" 31535999| 525599| 8759| 364| 52| 13| 0");
    QTest::newRow("a year") << qint64{31536000}
                            << asShown(" 31536000| 525600| 8760| 365| 52| 13| 1");
    QTest::newRow("largest 32-bit")
        << qint64{kMax32} << asShown(" 2147483647| 35791394| 596523| 24855| 3550| 887| 68");
    // The total no longer fits in 32 bits, so narrowing it anywhere on the way would show here.
    QTest::newRow("2^32") << qint64{4294967296}
                          << asShown(" 4294967296| 71582788| 1193046| 49710| 7101| 1775| 136");
    // Just below a multiple of 60 where a double rounds the total up: the
    // division must stay exact.
    QTest::newRow("beyond 2^53")
        << qint64{4323455642275676159}
        << asShown(
               " 4323455642275676159| 72057594037927935| 1200959900632132| 50039995859672| "
               "7148570837096| 1787142709274| 137095879067");
    QTest::newRow("largest 64-bit")
        << std::numeric_limits<qint64>::max()
        << asShown(
               " 9223372036854775807| 153722867280912930| 2562047788015215| 106751991167300| "
               "15250284452471| 3812571113117| 292471208677");
    // Truncated toward zero, not rounded down.
    QTest::newRow("-3") << qint64{-3} << asShown("-3| 0| 0| 0| 0| 0| 0");
    // -119 / 60 is about -1.98 and gives -1, where rounding down would give -2.
    QTest::newRow("-119") << qint64{-119} << asShown("-119|-1| 0| 0| 0| 0| 0");
    // The weeks come to a fraction above -1 and are cut to 0, which is shown with a blank and
    // without a minus.
    QTest::newRow("minus a day") << qint64{-86400} << asShown("-86400|-1440|-24|-1| 0| 0| 0");
}

void TestReports::totalInUnits() {
    QFETCH(qint64, total);
    QFETCH(QString, shown);
    QCOMPARE(stats::totalInUnitsReport(total), report(kUnitLabels, shown));
}

void TestReports::statistics_data() {
    QTest::addColumn<qint32>("min_len");
    QTest::addColumn<qint32>("max_len");
    QTest::addColumn<qint64>("total_len");
    QTest::addColumn<qint32>("track_cnt");
    // Minimum, maximum, mean, average per track as shown.
    QTest::addColumn<QString>("shown");
    // The mean uses only the two extremes, (180 + 250) / 2 = 215, while the average divides the
    // total by the tracks, 630 / 3 = 210.
    QTest::newRow("worked example")
        << 180 << 250 << qint64{630} << 3 << asShown(" 180| 250| 215| 210");
    QTest::newRow("the load's fixture")
        << 187 << 301 << qint64{773} << 3 << asShown(" 187| 301| 244| 257");
    QTest::newRow("mean truncated") << 1 << 2 << qint64{3} << 2 << asShown(" 1| 2| 1| 1");
    QTest::newRow("no tracks") << 0 << 0 << qint64{0} << 0 << asShown(" 0| 0| 0| 0");
    // Lengths without titles still count; the average stays 0.
    QTest::newRow("lengths, no tracks") << 10 << 20 << qint64{30} << 0 << asShown(" 10| 20| 15| 0");
    // The sum of the two lengths exceeds 32 bits, so it has to be formed in a wider type before it
    // is halved.
    QTest::newRow("two largest 32-bit")
        << kMax32 << kMax32 << qint64{2} * kMax32 << 2
        << asShown(" 2147483647| 2147483647| 2147483647| 2147483647");
    // The sum is 4294967293 and its half 2147483646.5, which is cut to 2147483646.
    QTest::newRow("largest pair, odd sum")
        << kMax32 - 1 << kMax32 << qint64{4294967293} << 2
        << asShown(" 2147483646| 2147483647| 2147483646| 2147483646");
    // The total is 2^40, and a third of it still exceeds 32 bits, so the average needs the wide
    // type as well as the total.
    QTest::newRow("total beyond 32 bits") << 0 << kMax32 << qint64{1099511627776} << 3
                                          << asShown(" 0| 2147483647| 1073741823| 366503875925");
    QTest::newRow("one track") << 42 << 42 << qint64{42} << 1 << asShown(" 42| 42| 42| 42");
    // Truncated toward zero: -1.5 gives -1.
    QTest::newRow("negative values") << -3 << 0 << qint64{-3} << 2 << asShown("-3| 0|-1|-1");
}

void TestReports::statistics() {
    QFETCH(qint32, min_len);
    QFETCH(qint32, max_len);
    QFETCH(qint64, total_len);
    QFETCH(qint32, track_cnt);
    QFETCH(QString, shown);
    QCOMPARE(stats::statisticsReport(min_len, max_len, total_len, track_cnt),
             report(kStatisticsLabels, shown));
}

void TestReports::workedExamplesVerbatim() {
    // Two blanks after a colon before a non-negative number, CR LF after every
    // line, the last one too, and nothing else.
    QCOMPARE(stats::statisticsReport(180, 250, 630, 3),
             QStringLiteral("Минимально:  180\r\nМаксимально:  250\r\n"
                            "Среднее арифметическое:  215\r\nВ среднем по списку:  210\r\n"));
    QCOMPARE(stats::totalInUnitsReport(100000),
             QStringLiteral("Секунд:  100000\r\nМинут:  1666\r\nЧасов:  27\r\nДней:  1\r\n"
                            "Недель:  0\r\nМесяцев:  0\r\nЛет:  0\r\n"));
}

// The reports are plain functions from numbers to text, so the test runs without an application
// object.
QTEST_APPLESS_MAIN(TestReports)
#include "test_reports.moc"
