// Tests src/entries/findings: the list of findings kept in blocks, its sort
// held against std::stable_sort of a plain vector.

#include "entries/findings.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace korvelin::entries;

namespace {

// runs runs of ascending lines one after another, a few findings a line in
// any order of kinds, each finding told apart by its entry.
std::vector<Finding> inRuns(std::size_t count, int runs, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Finding> findings;
    std::int64_t line = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (runs > 1 && i % (count / static_cast<std::size_t>(runs) + 1) == 0)
            line = 1 + static_cast<std::int64_t>(random() % 50);
        else if (random() % 3 == 0)
            line += 1 + static_cast<std::int64_t>(random() % 4);
        const auto kind = static_cast<FindingKind>(random() % kFindingKindCount);
        findings.emplace_back(line, static_cast<std::int64_t>(i), kind);
    }
    return findings;
}

FindingList listOf(const std::vector<Finding>& findings) {
    FindingList list;
    for (const Finding& f : findings)
        list.push_back(f);
    return list;
}

}  // namespace

class TestFindings : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void blocks();
    void sortByLine_data();
    void sortByLine();
};

// Past the first block the findings stay where they were put, in order, and
// a resize either way keeps those before.
void TestFindings::blocks() {
    const std::size_t count = FindingList::kBlock * 2 + 5;
    FindingList list;
    list.push_back({7, 0, FindingKind::NoTitle});
    for (std::size_t i = 1; i < count; ++i)
        list.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(i),
                        FindingKind::NoTitle});
    QCOMPARE(list.size(), count);
    const Finding* inSecond = &list[FindingList::kBlock];
    list.resize(count + FindingList::kBlock);
    QCOMPARE(&list[FindingList::kBlock], inSecond);
    QCOMPARE(list.back().line, 0);
    QCOMPARE(list[count - 1].entry, static_cast<std::int64_t>(count - 1));
    list.resize(FindingList::kBlock + 1);
    QCOMPARE(list.size(), FindingList::kBlock + 1);
    QCOMPARE(list.back().entry, static_cast<std::int64_t>(FindingList::kBlock));
    QCOMPARE(std::distance(list.begin(), list.end()),
             static_cast<std::ptrdiff_t>(FindingList::kBlock + 1));
    list.clear();
    QVERIFY(list.empty());
    QVERIFY(list.begin() == list.end());
}

void TestFindings::sortByLine_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("runs");
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("one line's kinds") << 40 << 1;
    QTest::newRow("one run over blocks") << int(FindingList::kBlock * 3) << 1;
    QTest::newRow("a few runs over blocks, merged") << int(FindingList::kBlock * 3 + 17) << 5;
    QTest::newRow("as many runs as are merged") << 20000 << 60;
    QTest::newRow("too many runs to merge") << 20000 << 500;
}

// The same order as std::stable_sort gives, ties by the order put in.
void TestFindings::sortByLine() {
    QFETCH(int, count);
    QFETCH(int, runs);
    std::vector<Finding> expected = inRuns(static_cast<std::size_t>(count), runs, 7);
    FindingList list = listOf(expected);
    std::stable_sort(expected.begin(), expected.end(), lineOrder);
    list.sortByLine();
    QCOMPARE(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(list[i].line, expected[i].line);
        QCOMPARE(list[i].kind, expected[i].kind);
        QCOMPARE(list[i].entry, expected[i].entry);
    }
    list.push_back({1, 0, FindingKind::NoTitle});  // still a list to grow
    QCOMPARE(list.size(), expected.size() + 1);
}

QTEST_APPLESS_MAIN(TestFindings)
#include "test_findings.moc"
