// Tests src/playlist/shown_number: numbers as the list and the labels show them.

#include "playlist/shown_number.h"

#include <QTest>

#include <limits>

using namespace korvelin;
using namespace korvelin::playlist;

// Checks the text shown for a 64-bit number: a negative one starts with its minus sign, any other
// with a blank in that place.
class TestShownNumber : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void shownNumbers_data();
    void shownNumbers();
};

void TestShownNumber::shownNumbers_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64(0) << QStringLiteral(" 0");
    QTest::newRow("positive") << qint64(3600) << QStringLiteral(" 3600");
    QTest::newRow("negative") << qint64(-3) << QStringLiteral("-3");
    // The magnitude of this value, 9223372036854775808, does not fit in qint64, so code that
    // negates the number before writing its digits would overflow here.
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min()
                               << QStringLiteral("-9223372036854775808");
}

void TestShownNumber::shownNumbers() {
    QFETCH(qint64, value);
    QFETCH(QString, shown);
    QCOMPARE(shownNumber(value), shown);
}

QTEST_GUILESS_MAIN(TestShownNumber)
#include "test_shown_number.moc"
