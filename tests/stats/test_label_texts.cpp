// Tests src/stats/label_texts: the texts of the three statistics labels.

#include "stats/label_texts.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::stats;

class TestLabelTexts : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void labels();
};

void TestLabelTexts::labels() {
    QCOMPARE(trackCountLabel(3), QStringLiteral("Всего треков             :  3"));
    QCOMPARE(totalLengthLabel(630), QStringLiteral("Общая продолжительность  :  630 сек."));
    QCOMPARE(averageLengthLabel(630, 3), QStringLiteral("Средняя продолжительность:  210 сек."));
    // -7 / 2 is -3.5 and is cut toward zero to -3. The minus takes the place of the second blank.
    QCOMPARE(averageLengthLabel(-7, 2), QStringLiteral("Средняя продолжительность: -3 сек."));
    // Without tracks the average is 0; nothing is divided by the zero count.
    QCOMPARE(averageLengthLabel(100, 0), QStringLiteral("Средняя продолжительность:  0 сек."));
    // The three labels are padded to put the colon in the same column, so they line up in a
    // fixed-width font.
    for (const QString& label : {trackCountLabel(0), totalLengthLabel(0), averageLengthLabel(0, 0)})
        QCOMPARE(label.indexOf(QLatin1Char(':')), 25);
}

QTEST_GUILESS_MAIN(TestLabelTexts)
#include "test_label_texts.moc"
