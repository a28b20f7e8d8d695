// Tests src/entries/findings: the lists of findings kept in blocks, plain and
// packed, and the packed one's sort held against std::stable_sort.

#include "entries/findings.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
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

PackedFindings packed(const std::vector<Finding>& findings) {
    PackedFindings list;
    for (const Finding& f : findings)
        list.push_back(f);
    return list;
}

void compare(const PackedFindings& list, const std::vector<Finding>& expected) {
    QCOMPARE(list.size(), expected.size());
    QCOMPARE(static_cast<std::size_t>(std::distance(list.begin(), list.end())), expected.size());
    std::size_t i = 0;
    for (const Finding& f : list) {
        const Finding& e = expected[i++];
        QCOMPARE(f.line, e.line);
        QCOMPARE(f.kind, e.kind);
        QCOMPARE(f.entry, e.entry);
        QCOMPARE(f.detail.offset, e.detail.offset);
        QCOMPARE(f.detail.size, e.detail.size);
    }
}

}  // namespace

class TestFindings : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void blocks();
    void packedAsPut();
    void sortByLine_data();
    void sortByLine();
    void appended();
    void merged();
};

// Past the first block the findings stay where they were put, in order, as
// the list grows by whole blocks.
void TestFindings::blocks() {
    const std::size_t count = FindingList::kBlock * 2 + 5;
    FindingList list;
    list.push_back({7, 0, FindingKind::NoTitle});
    for (std::size_t i = 1; i < count; ++i)
        list.push_back(
            {static_cast<std::int64_t>(i), static_cast<std::int64_t>(i), FindingKind::NoTitle});
    QCOMPARE(list.size(), count);
    const Finding* inSecond = &list[FindingList::kBlock];
    for (std::size_t i = 0; i < FindingList::kBlock; ++i)
        list.push_back({1, 1, FindingKind::NoTitle});
    QCOMPARE(&list[FindingList::kBlock], inSecond);
    QCOMPARE(list.size(), count + FindingList::kBlock);
    QCOMPARE(list.back().entry, std::int64_t{1});
    QCOMPARE(list[0].line, 7);
    QCOMPARE(list[count - 1].entry, static_cast<std::int64_t>(count - 1));
    QCOMPARE(std::distance(list.begin(), list.end()),
             static_cast<std::ptrdiff_t>(count + FindingList::kBlock));
    list.clear();
    QVERIFY(list.empty());
    QVERIFY(list.begin() == list.end());
}

// Each finding reads back as it was put, whatever lies between it and the one
// before, within a block and across blocks.
void TestFindings::packedAsPut() {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
    std::vector<Finding> expected{
        {1, 0, FindingKind::ByteOrderMark, TextRef{0, 3}},
        {1, 0, FindingKind::NoPlaylistHeader},
        {std::numeric_limits<std::int32_t>::max(), kLargest, FindingKind::Windows1251},
        {1, std::numeric_limits<std::int64_t>::min(), FindingKind::RepeatedNumber,
         TextRef{kTop, kTop}},
        {1, -1, FindingKind::FileNotFound, TextRef{5, 0}},  // empty, not none
        {0, 0, FindingKind::UnrecognisedLine, TextRef{0, 0}},
        {7, 7, FindingKind::NoTitle, TextRef{kTop - 1, 1}},
        // One written key's findings, which differ in their kind alone.
        {9, 4, FindingKind::BlankBeforeEquals, TextRef{20, 6}},
        {9, 4, FindingKind::KeyInOtherCase, TextRef{20, 6}},
        {9, 4, FindingKind::LeadingZeros, TextRef{20, 6}},
        {9, 4, FindingKind::BlankBeforeKey},
        {9, 4, FindingKind::LeadingZeros, TextRef{20, 6}},  // after one of none
        {9, 4, FindingKind::NoTitle, TextRef{21, 5}},       // the same end, not the same
        {9, 5, FindingKind::NoTitle, TextRef{21, 5}},
        {10, 5, FindingKind::NoTitle, TextRef{21, 5}},
    };
    for (int kind = 0; kind < kFindingKindCount; ++kind)
        expected.emplace_back(11, 6, static_cast<FindingKind>(kind), TextRef{30, 0});
    // Entries of one line each and the same finding, one line and entry on; and
    // what breaks such a run: another kind, a detail, a line or entry skipped.
    for (std::int64_t line = 12; line < 20; ++line)
        expected.emplace_back(line, line - 6, FindingKind::NoTitle);
    expected.emplace_back(20, 14, FindingKind::NoFilePath);
    expected.emplace_back(21, 15, FindingKind::NoFilePath, TextRef{40, 2});
    expected.emplace_back(22, 16, FindingKind::NoFilePath);
    expected.emplace_back(24, 17, FindingKind::NoFilePath);
    expected.emplace_back(25, 19, FindingKind::NoFilePath);
    expected.emplace_back(26, kLargest, FindingKind::NoFilePath);
    expected.emplace_back(27, std::numeric_limits<std::int64_t>::min(), FindingKind::NoFilePath);
    std::mt19937 random(3);
    std::uint32_t offset = 0;
    for (std::int64_t line = 8; line < 60000; line += 1 + random() % 3) {
        offset = random() % 16 == 0 ? static_cast<std::uint32_t>(random()) : offset + 2;
        expected.emplace_back(line, line / 3, static_cast<FindingKind>(line % kFindingKindCount),
                              TextRef{offset, static_cast<std::uint32_t>(random() % 300)});
    }
    compare(packed(expected), expected);
    // A first finding like what a list starts packed against.
    const std::vector<Finding> first{{1, 1, FindingKind::FileNotFound},
                                     {2, 2, FindingKind::FileNotFound}};
    compare(packed(first), first);
    PackedFindings list = packed(expected);
    list.clear();
    QVERIFY(list.empty());
    QVERIFY(list.begin() == list.end());
}

void TestFindings::sortByLine_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("runs");
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("one line's kinds") << 40 << 1;
    QTest::newRow("one run over blocks") << 60000 << 1;
    QTest::newRow("a few runs over blocks, merged") << 60017 << 5;
    QTest::newRow("as many runs as are merged") << 20000 << 60;
    QTest::newRow("too many runs to merge") << 20000 << 500;
}

// The same order as std::stable_sort gives, ties by the order put in.
void TestFindings::sortByLine() {
    QFETCH(int, count);
    QFETCH(int, runs);
    std::vector<Finding> expected = inRuns(static_cast<std::size_t>(count), runs, 7);
    PackedFindings list = packed(expected);
    std::stable_sort(expected.begin(), expected.end(), lineOrder);
    list.sortByLine();
    compare(list, expected);
    // Still a list to grow, packed against its last.
    list.push_back({1, 0, FindingKind::NoTitle});
    expected.emplace_back(1, 0, FindingKind::NoTitle);
    compare(list, expected);
}

// Lists taken whole after another read back moved by their bases, a detail
// by its own base and none still none, within blocks, across blocks, from a
// list that took another itself, and with findings put after them.
void TestFindings::appended() {
    const auto piece = [](std::size_t count, std::uint32_t seed) {
        std::vector<Finding> findings = inRuns(count, 1, seed);
        for (std::size_t i = 0; i < findings.size(); ++i) {
            if (i % 3 != 0)
                findings[i].detail = TextRef{static_cast<std::uint32_t>(2 * i), 2};
        }
        return findings;
    };
    const auto moved = [](std::vector<Finding> findings, std::int64_t line, std::uint32_t detail) {
        for (Finding& f : findings) {
            f.line += static_cast<std::int32_t>(line);
            if (f.detail.offset != 0 || f.detail.size != 0)
                f.detail.offset += detail;
        }
        return findings;
    };
    const std::vector<Finding> first = piece(50, 1), second = piece(30000, 2), third = piece(7, 3),
                               fourth = piece(20, 4);
    std::vector<Finding> expected = first;
    PackedFindings list = packed(first);
    list.append(packed(second), 100, 1000);
    const std::vector<Finding> secondMoved = moved(second, 100, 1000);
    expected.insert(expected.end(), secondMoved.begin(), secondMoved.end());
    // A list that took another itself, taken by a third.
    PackedFindings nested = packed(third);
    nested.append(packed(fourth), 10, 40);
    list.append(std::move(nested), 200000, 70000);
    QVERIFY(nested.empty());
    for (const Finding& f : moved(third, 200000, 70000))
        expected.push_back(f);
    for (const Finding& f : moved(moved(fourth, 10, 40), 200000, 70000))
        expected.push_back(f);
    // Packed on against the last taken, all of it: its kind (a list starts
    // against another) and its detail.
    list.append(packed({{5, 7, FindingKind::NoTitle, TextRef{4, 2}}}), 300000, 80000);
    list.push_back({300006, 8, FindingKind::FileNotFound});
    list.append(packed({{5, 7, FindingKind::NoTitle, TextRef{4, 2}}}), 300001, 80000);
    list.push_back({300006, 7, FindingKind::KeyInOtherCase, TextRef{80004, 2}});
    list.push_back({300007, 8, FindingKind::KeyInOtherCase});
    expected.emplace_back(300005, 7, FindingKind::NoTitle, TextRef{80004, 2});
    expected.emplace_back(300006, 8, FindingKind::FileNotFound);
    expected.emplace_back(300006, 7, FindingKind::NoTitle, TextRef{80004, 2});
    expected.emplace_back(300006, 7, FindingKind::KeyInOtherCase, TextRef{80004, 2});
    expected.emplace_back(300007, 8, FindingKind::KeyInOtherCase);
    list.append(PackedFindings(), 5, 5);
    list.push_back({3, 9, FindingKind::NoTitle, TextRef{12, 1}});
    expected.emplace_back(3, 9, FindingKind::NoTitle, TextRef{12, 1});
    compare(list, expected);
    list.sortByLine();
    std::stable_sort(expected.begin(), expected.end(), lineOrder);
    compare(list, expected);
}

// A list merged into another as std::merge puts them, the read list's first on
// ties, each of those as the caller maps it; the own list taken whole.
void TestFindings::merged() {
    std::vector<Finding> own = inRuns(FindingList::kBlock * 2 + 300, 1, 11);
    std::vector<Finding> read = inRuns(5000, 1, 12);
    std::stable_sort(own.begin(), own.end(), lineOrder);
    std::stable_sort(read.begin(), read.end(), lineOrder);
    for (Finding& f : read)
        f.entry = -f.entry - 1;  // told apart from own's
    FindingList ownList;
    for (const Finding& f : own)
        ownList.push_back(f);
    FindingList result;
    result.push_back({0, 99, FindingKind::Windows1251});  // what was there stays first
    result.appendMerged(std::move(ownList), packed(read), [](Finding f) {
        f.detail = TextRef{7, 1};
        return f;
    });
    for (Finding& f : read)
        f.detail = TextRef{7, 1};
    std::vector<Finding> expected{{0, 99, FindingKind::Windows1251}};
    std::merge(read.begin(), read.end(), own.begin(), own.end(), std::back_inserter(expected),
               lineOrder);
    QVERIFY(ownList.empty());
    QCOMPARE(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(result[i].line, expected[i].line);
        QCOMPARE(result[i].kind, expected[i].kind);
        QCOMPARE(result[i].entry, expected[i].entry);
        QCOMPARE(result[i].detail.offset, expected[i].detail.offset);
    }
}

QTEST_APPLESS_MAIN(TestFindings)
#include "test_findings.moc"
