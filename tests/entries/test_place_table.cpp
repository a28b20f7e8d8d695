// Tests src/entries/place_table: places found by their keys, and keys made to
// fall on one slot of an unseeded hash spread out all the same.

#include "entries/place_table.h"

#include <QTest>

#include <cstdint>
#include <vector>

using namespace korvelin::entries;

namespace {

// The inverse of an odd number modulo 2^64.
std::uint64_t inverse(std::uint64_t a) {
    std::uint64_t x = a;  // right in 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i)
        x *= 2 - a * x;
    return x;
}

// Numbers whose product with the golden-ratio constant has bits 32 to 49
// clear: under an unseeded multiplicative hash they share one slot in any
// table of up to 2^18 slots.
std::vector<std::int64_t> craftedNumbers(int count) {
    const std::uint64_t golden = 0x9E3779B97F4A7C15ULL;
    const std::uint64_t back = inverse(golden);
    std::vector<std::int64_t> numbers;
    for (int i = 1; i <= count; ++i)
        numbers.push_back(static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * back) &
                                                    ((std::uint64_t{1} << 50) - 1)));
    return numbers;
}

std::size_t longestProbeOf(const std::vector<std::int64_t>& numbers) {
    PlaceTable table;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto place = static_cast<std::uint32_t>(i);
        const std::int64_t n = numbers[i];
        if (table.findOrAdd(seededHash(n), place,
                            [&numbers, n](std::uint32_t p) { return numbers[p] == n; }) != place)
            qFatal("numbers repeat");
    }
    return table.longestProbe();
}

}  // namespace

class TestPlaceTable : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void findsFirstPlace();
    void keysSpread_data();
    void keysSpread();
};

void TestPlaceTable::findsFirstPlace() {
    // Texts at places, some repeating: each finds the first place of its text,
    // also across the table's growth.
    std::vector<QByteArray> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(QByteArray::number(i % 300));
    PlaceTable table;
    for (std::uint32_t place = 0; place < texts.size(); ++place) {
        const QByteArray& text = texts[place];
        const std::uint32_t first = table.findOrAdd(
            seededHash(QByteArrayView(text)), place,
            [&texts, &text](std::uint32_t p) { return texts[p] == text; });
        QCOMPARE(first, place % 300);
    }
}

void TestPlaceTable::keysSpread_data() {
    QTest::addColumn<std::vector<std::int64_t>>("numbers");
    QTest::newRow("crafted for the golden-ratio hash") << craftedNumbers(100000);
    std::vector<std::int64_t> wide, plain;
    for (std::int64_t i = 1; i <= 100000; ++i) {
        wide.push_back(i << 32);
        plain.push_back(i);
    }
    QTest::newRow("multiples of 2^32") << wide;
    QTest::newRow("1 to 100,000") << plain;
}

void TestPlaceTable::keysSpread() {
    QFETCH(std::vector<std::int64_t>, numbers);
    // At most half full, a good hash leaves runs of some tens of slots.
    const std::size_t longest = longestProbeOf(numbers);
    QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
}

QTEST_APPLESS_MAIN(TestPlaceTable)
#include "test_place_table.moc"
