// Tests src/entries/length_bins: which lengths count, the bins' width and
// contents, the longest and shortest tracks, and the duration texts.

#include "entries/length_bins.h"
#include "playlist/playlist_reader.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <random>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::playlist;

namespace {

// Feeds track lengths to the binning, counting and ranking functions and checks the results
// against literal tables or against a recount made here. Lists built by tracksOf number their
// tracks from 1, and secondsOf flattens a result into track, seconds pairs so that it compares as
// one list. countedLengths and the end of extremes start from playlist text instead, so parsing
// and counting are tested together. The random tests use fixed seeds, so a failing round comes
// back when the same build runs again.
std::vector<TrackLength> tracksOf(const QList<int>& seconds, int repeat = 1) {
    std::vector<TrackLength> out;
    out.reserve(static_cast<std::size_t>(seconds.size()) * static_cast<std::size_t>(repeat));
    // The whole list is repeated, not each value in turn: {1, 2} taken twice gives 1, 2, 1, 2 as
    // tracks 1 to 4.
    for (int r = 0; r < repeat; ++r) {
        for (const int s : seconds)
            out.push_back({static_cast<std::int32_t>(out.size() + 1), s});
    }
    return out;
}

// Two numbers for each track, its number and then its seconds, so a wrong order shows up as well
// as a wrong length.
QList<int> secondsOf(const std::vector<TrackLength>& lengths) {
    QList<int> out;
    for (const TrackLength& l : lengths)
        out << l.track << l.seconds;
    return out;
}

// It is qint64 so that products such as 2000 * kDay have the type of the columns they go into;
// QTest checks a value's type against its column.
constexpr qint64 kDay = 86400;

}  // namespace

class TestLengthBins : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void bins_data();
    void bins();
    void binCountStaysInRange();
    void countedLengths_data();
    void countedLengths();
    void extremes();
    void durationTexts_data();
    void durationTexts();
    void groupedNumbers_data();
    void groupedNumbers();
    void openBin_data();
    void openBin();
    void everyTrackInItsBin();
};

// firstFrom is the lower edge of the first bin, a multiple of the width. Empty bins between filled
// ones are part of the result, so counts and totals hold zeros for them.
void TestLengthBins::bins_data() {
    QTest::addColumn<QList<int>>("seconds");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("firstFrom");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QList<qint64>>("totals");
    const int maxLength = std::numeric_limits<std::int32_t>::max();

    // Without lengths there are no bins at all, and the width is 0 rather than the narrowest 10.
    QTest::newRow("no counted length")
        << QList<int>{} << 1 << qint64(0) << qint64(0) << QList<qint64>{} << QList<qint64>{};
    // 207 lies in the bin from 200 to 210, as edges are multiples of the width and do not start at
    // the shortest track.
    QTest::newRow("one track") << QList<int>{207} << 1 << qint64(10) << qint64(200)
                               << QList<qint64>{1} << QList<qint64>{207};
    QTest::newRow("all equal") << QList<int>{180, 180, 180} << 1 << qint64(10) << qint64(180)
                               << QList<qint64>{3} << QList<qint64>{540};
    QTest::newRow("zero alone") << QList<int>{0} << 1 << qint64(10) << qint64(0) << QList<qint64>{1}
                                << QList<qint64>{0};
    // The largest length is 24855 days and some hours, which falls in the bin from 24000 to 26000
    // days, the 13th of 2000 days each.
    QTest::newRow("0 and the largest length")
        << QList<int>{0, maxLength} << 1 << 2000 * kDay << qint64(0)
        << QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, maxLength};
    // The bin ends at 2147483650 and the total is 4294967294. Neither fits in a signed 32-bit
    // number, so edges and totals have to be 64-bit.
    QTest::newRow("the largest length twice")
        << QList<int>{maxLength, maxLength} << 1 << qint64(10) << qint64(2147483640)
        << QList<qint64>{2} << QList<qint64>{2 * qint64(maxLength)};
    // A bin takes its lower edge and not its upper one.
    QTest::newRow("edges of bins")
        << QList<int>{0, 9, 10, 79} << 1 << qint64(10) << qint64(0)
        << QList<qint64>{2, 1, 0, 0, 0, 0, 0, 1} << QList<qint64>{9, 10, 0, 0, 0, 0, 0, 79};
    // The most bins allowed: 199 / 10 is 19, so bins 0 to 19 are used and the width need not grow.
    QTest::newRow("20 bins of 10 seconds")
        << QList<int>{0, 199} << 1 << qint64(10) << qint64(0)
        << QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 199};
    // One second more than the row above would need a 21st bin, so the width steps up to 15; 200 /
    // 15 is 13, which makes 14 bins.
    QTest::newRow("21 of 10 seconds gives 15")
        << QList<int>{0, 200} << 1 << qint64(15) << qint64(0)
        << QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200};
    // A width of 15 would need bins 6 to 26, which is 21. With 30 they are 3 to 13, which is 11,
    // and the first starts at 90. Both 130 and 133 fall in the second bin.
    QTest::newRow("half a minute") << QList<int>{95, 130, 133, 400} << 1 << qint64(30) << qint64(90)
                                   << QList<qint64>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}
                                   << QList<qint64>{95, 263, 0, 0, 0, 0, 0, 0, 0, 0, 400};
    // One minute would take bins 1 to 25, too many. At two minutes 1500 is in bin 12 and 61 in bin
    // 0, so the first edge drops to 0.
    QTest::newRow("whole minutes") << QList<int>{61, 1500} << 1 << qint64(120) << qint64(0)
                                   << QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
                                   << QList<qint64>{61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1500};
    // Half an hour would give bins 0 to 20, one too many, so the width is an hour and 36000,
    // exactly on an edge, opens the 11th bin.
    QTest::newRow("hours") << QList<int>{100, 36000} << 1 << qint64(3600) << qint64(0)
                           << QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}
                           << QList<qint64>{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36000};
    // Each value stands for a quarter of the tracks, so 900 is no outlier and gets an ordinary
    // bin. 240 is on an edge and counts in the bin from 240, not in the one with 185.
    QTest::newRow("a million tracks")
        << QList<int>{100, 185, 240, 900} << 250000 << qint64(60) << qint64(60)
        << QList<qint64>{250000, 0, 250000, 250000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250000}
        << QList<qint64>{100 * 250000, 0, 185 * 250000, 240 * 250000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         900 * 250000};
}

void TestLengthBins::bins() {
    QFETCH(QList<int>, seconds);
    QFETCH(int, repeat);
    QFETCH(qint64, width);
    QFETCH(qint64, firstFrom);
    QFETCH(QList<qint64>, counts);
    QFETCH(QList<qint64>, totals);

    const LengthBins result = binLengths(tracksOf(seconds, repeat));
    QCOMPARE(result.width, width);
    QList<qint64> gotCounts;
    QList<qint64> gotTotals;
    // Each bin has to start where the one before it ended, so a gap or an overlap fails here even
    // if the counts are right.
    qint64 from = firstFrom;
    for (const LengthBin& bin : result.bins) {
        QCOMPARE(bin.from, from);
        QCOMPARE(bin.to, from + width);
        from = bin.to;
        gotCounts << bin.count;
        gotTotals << bin.total;
    }
    QCOMPARE(gotCounts, counts);
    QCOMPARE(gotTotals, totals);
}

// Whatever the span, 8 to 20 bins, unless even the narrowest width needs fewer.
void TestLengthBins::binCountStaysInRange() {
    // A fixed seed, so that every run draws the same spans.
    std::mt19937 random(20);
    const int maxLength = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < 200000; ++i) {
        // Spans of every size, from seconds to the whole range.
        const int scale = std::uniform_int_distribution<int>(1, 31)(random);
        // The scale sets the order of magnitude first, since a draw over the whole range would
        // hardly ever give a span of a few seconds. At scale 31 the bound is the largest length
        // itself.
        const std::int64_t span = std::uniform_int_distribution<std::int64_t>(
            0, std::min<std::int64_t>(maxLength, (std::int64_t{1} << scale) - 1))(random);
        // low is drawn from the room the span leaves, so low + span stays within 32 bits and the
        // cast below loses nothing.
        const auto low = static_cast<int>(
            std::uniform_int_distribution<std::int64_t>(0, maxLength - span)(random));
        const auto high = static_cast<int>(low + span);
        // The longer track comes first, so the result cannot depend on sorted input.
        const LengthBins result = binLengths(tracksOf({high, low}));
        const auto n = static_cast<std::int64_t>(result.bins.size());
        // The number of bins at width 10. For 12 and 45 it is 4 - 1 + 1 = 4, the bins from 10, 20,
        // 30 and 40.
        const std::int64_t narrowest = high / 10 - low / 10 + 1;
        QVERIFY2(n <= 20, qPrintable(QStringLiteral("%1..%2: %3 bins").arg(low).arg(high).arg(n)));
        // Fewer than 8 bins are right only at the narrowest width, as no finer one is there to
        // choose; a wider width with so few means that the step up was too large.
        QVERIFY2(n >= 8 || (result.width == 10 && n == narrowest),
                 qPrintable(QStringLiteral("%1..%2: %3 bins").arg(low).arg(high).arg(n)));
        // The lower edge may equal the shortest length, but the upper edge must lie beyond the
        // longest, since a bin leaves out its upper edge.
        QVERIFY(result.bins.front().from <= low && result.bins.back().to > high);
    }
}

void TestLengthBins::countedLengths_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("tracksAndSeconds");
    QTest::addColumn<qint64>("uncounted");
    // The fraction is dropped, so 42.5 counts as 42 whole seconds.
    QTest::newRow("plain") << QByteArray(
                                  "[playlist]\nFile1=a\nTitle1=a\nLength1=180\n"
                                  "File2=b\nTitle2=b\nLength2=42.5\n")
                           << QList<int>{1, 180, 2, 42} << qint64(0);
    // Streams, no length, beyond 32 bits or a double: not counted. A text
    // without a number is 0 seconds, as the statistics count it.
    QTest::newRow("without a counted length")
        << QByteArray(
               "Title1=stream\nLength1=-1\nTitle2=none\nTitle3=word\nLength3=abc\n"
               "Title4=huge\nLength4=3000000000\nTitle5=ok\nLength5=7\n"
               "Title6=inf\nLength6=1e999\n")
        << QList<int>{3, 0, 5, 7} << qint64(4);
    // The -1 is passed over and 200 is taken; the later 300 is ignored. A track with one usable
    // length is not uncounted, so that number stays 0.
    QTest::newRow("first counted cell of a track")
        << QByteArray("Title1=a\nLength1=-1\nLength1=200\nLength1=300\n") << QList<int>{1, 200}
        << qint64(0);
    // Lengths numbered 0 and 9 have no title beside them. They add neither a counted nor an
    // uncounted track, and track 1 keeps its 60.
    QTest::newRow("lengths that belong to no track")
        << QByteArray(
               "Length0=40\nTitle1=a\nLength1=60\nNumberOfEntries=1\nLength9=70\n"
               "Version=2\nLength9=80\n")
        << QList<int>{1, 60} << qint64(0);
    // Blanks between digits are skipped and the text after them is ignored, so the cell reads as
    // 12. The bytes are no UTF-8, so the reader has to cope with another encoding first.
    QTest::newRow("Windows-1251 and blanks")
        << QByteArray("Title1=\xcf\xe5\xf1\xed\xff\nLength1= 1 2 \xf1\xe5\xea\n")
        << QList<int>{1, 12} << qint64(0);
    // The header and NumberOfEntries are rows too, but not tracks, so both results are empty.
    QTest::newRow("no tracks") << QByteArray("[playlist]\nNumberOfEntries=0\n") << QList<int>{}
                               << qint64(0);
}

void TestLengthBins::countedLengths() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, tracksAndSeconds);
    QFETCH(qint64, uncounted);
    const LoadedPlaylist loaded = parsePlaylist(bytes);
    const TrackLengths lengths = trackLengths(*loaded.rows);
    QCOMPARE(secondsOf(lengths.counted), tracksAndSeconds);
    QCOMPARE(lengths.uncounted, uncounted);
}

void TestLengthBins::extremes() {
    const std::vector<TrackLength> lengths =
        tracksOf({300, 10, 500, 10, 700, 300, 90, 700, 5, 300});
    // Equal lengths go by track number: 5 before 8 at 700, and of the three tracks of 300 only 1
    // and 6 fit in the five places.
    QCOMPARE(secondsOf(longestTracks(lengths, 5)),
             (QList<int>{5, 700, 8, 700, 3, 500, 1, 300, 6, 300}));
    // The order of ties does not turn round with the direction: 2 still comes before 4 at 10
    // seconds, and track 1 is the first of those with 300.
    QCOMPARE(secondsOf(shortestTracks(lengths, 5)),
             (QList<int>{9, 5, 2, 10, 4, 10, 7, 90, 1, 300}));
    // Asking for more tracks than there are gives all of them, here two.
    QCOMPARE(secondsOf(longestTracks(tracksOf({42, 7}), 5)), (QList<int>{1, 42, 2, 7}));
    QVERIFY(shortestTracks({}, 5).empty());

    // The stream in the middle is left out but keeps its place in the numbering, so the third
    // title stays track 3.
    const LoadedPlaylist loaded =
        parsePlaylist("Title1=a\nLength1=100\nTitle2=b\nLength2=-1\nTitle3=c\nLength3=250\n");
    const LengthOverview overview = lengthOverview(*loaded.rows);
    QCOMPARE(secondsOf(overview.longest), (QList<int>{3, 250, 1, 100}));
    QCOMPARE(secondsOf(overview.shortest), (QList<int>{1, 100, 3, 250}));
    QCOMPARE(overview.lengths.uncounted, qint64(1));
    QCOMPARE(overview.bins.width, qint64(10));
    // 100 and 250 seconds at width 10 are bins 10 to 25, which makes 16.
    QCOMPARE(overview.bins.bins.size(), std::size_t{16});
}

void TestLengthBins::durationTexts_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0:00");
    QTest::newRow("seconds") << qint64(5) << QStringLiteral("0:05");
    QTest::newRow("minutes") << qint64(187) << QStringLiteral("3:07");
    QTest::newRow("hours") << qint64(3723) << QStringLiteral("1:02:03");
    // Once there are days, the hours get two digits: 1:02:03 alone, but 01:02:03 after the days.
    // Only a whole number of days leaves the time out.
    QTest::newRow("days") << qint64(12 * kDay + 3723) << QStringLiteral("12 дн. 01:02:03");
    // Days in groups of three digits, joined by no-break spaces.
    QTest::newRow("whole days") << qint64(2000 * kDay) << QStringLiteral("2\u00A0000 дн.");
    // 24855 days take 2147472000 seconds; the remaining 11647 are 3 hours, 14 minutes and 7
    // seconds.
    QTest::newRow("the largest length")
        << qint64(2147483647) << QStringLiteral("24\u00A0855 дн. 03:14:07");
    // The first factor is made 64-bit before the product is taken; as two ints it would overflow.
    QTest::newRow("a total beyond 32 bits")
        << qint64(1'000'000) * 2147483647
        << QStringLiteral("24\u00A0855\u00A0134\u00A0803 дн. 05:46:40");
}

void TestLengthBins::durationTexts() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(durationText(seconds), text);
}

void TestLengthBins::groupedNumbers_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
    QTest::newRow("three digits") << qint64(999) << QStringLiteral("999");
    QTest::newRow("four digits") << qint64(1000) << QStringLiteral("1\u00A0000");
    QTest::newRow("half a million") << qint64(500000) << QStringLiteral("500\u00A0000");
    QTest::newRow("seven digits") << qint64(1234567) << QStringLiteral("1\u00A0234\u00A0567");
    // The sign is no part of a group, so six digits get one space and none after the minus.
    QTest::newRow("negative") << qint64(-123456) << QStringLiteral("-123\u00A0456");
    // This value has no positive counterpart in 64 bits, so code that negates it first to get at
    // the digits would overflow.
    QTest::newRow("the smallest 64-bit")
        << std::numeric_limits<qint64>::min()
        << QStringLiteral("-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808");
}

void TestLengthBins::groupedNumbers() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(groupedNumber(value), text);
}

// A few tracks far longer than the rest go to a last open bin, and the others
// get the bins they would have alone.
void TestLengthBins::openBin_data() {
    QTest::addColumn<QList<int>>("bulk");    // each taken `repeat` times
    QTest::addColumn<QList<int>>("longer");  // each taken once
    QTest::addColumn<int>("repeat");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<int>("closedBins");
    QTest::addColumn<qint64>("openFrom");  // -1: no open bin
    QTest::addColumn<qint64>("openCount");

    // The songs alone take bins 8 to 23 of 15 seconds, which is 16, and the open bin starts where
    // those end, at 360. With the long track included the width would be an hour.
    QTest::newRow("one of ten hours among 498 songs")
        << QList<int>{120, 200, 359} << QList<int>{36000} << 166 << qint64(15) << 16 << qint64(360)
        << qint64(1);
    // Five of 505 tracks are just under 1 %, so all five may go to the open bin.
    QTest::newRow("five long of 500 still open")
        << QList<int>{120, 359} << QList<int>{7200, 9000, 20000, 30000, 36000} << 250 << qint64(15)
        << 16 << qint64(360) << qint64(5);
    // Six of 506 are more than 1 %: they are no outliers, and set the bins.
    QTest::newRow("more than one per cent long")
        << QList<int>{120, 359} << QList<int>{36000, 36000, 36000, 36000, 36000, 36000} << 250
        << qint64(3600) << 11 << qint64(-1) << qint64(0);
    // The tracks up to 99 % then end in a long one: the bins of that.
    QTest::newRow("the 99 per cent end in a long track")
        << QList<int>{120, 359} << QList<int>{7200, 9000, 20000, 30000, 36000, 36000} << 250
        << qint64(600) << 13 << qint64(7800) << qint64(5);
    // These are 91 tracks, so even one long track is more than 1 %, and it widens the bins for
    // all.
    QTest::newRow("below 100 tracks no open bin")
        << QList<int>{120, 200, 359} << QList<int>{36000} << 30 << qint64(3600) << 11 << qint64(-1)
        << qint64(0);
    // A long track that fits in 20 bins of the bulk's width needs no open bin.
    QTest::newRow("long track near the bulk") << QList<int>{120, 200, 359} << QList<int>{400} << 166
                                              << qint64(15) << 19 << qint64(-1) << qint64(0);
    // The open bin counts towards the 20. Lengths 0 and 199 would fill 20 bins of 10 seconds by
    // themselves, which makes 21 with the open one, so the width goes to 15 and the closed bins
    // end at 210.
    QTest::newRow("the bulk in 19 bins, not 20") << QList<int>{0, 199} << QList<int>{5000} << 100
                                                 << qint64(15) << 14 << qint64(210) << qint64(1);
}

void TestLengthBins::openBin() {
    QFETCH(QList<int>, bulk);
    QFETCH(QList<int>, longer);
    QFETCH(int, repeat);
    QFETCH(qint64, width);
    QFETCH(int, closedBins);
    QFETCH(qint64, openFrom);
    QFETCH(qint64, openCount);

    std::vector<TrackLength> lengths = tracksOf(bulk, repeat);
    // The numbering runs on from the bulk, so every track keeps a number of its own.
    for (const int s : longer)
        lengths.push_back({static_cast<std::int32_t>(lengths.size() + 1), s});
    // Where the long tracks stand in the list does not matter.
    std::mt19937 random(5);
    std::shuffle(lengths.begin(), lengths.end(), random);
    const LengthBins result = binLengths(lengths);
    QCOMPARE(result.width, width);
    QCOMPARE(result.lastOpen, openFrom >= 0);
    QCOMPARE(static_cast<int>(result.bins.size()), closedBins + (openFrom >= 0 ? 1 : 0));
    qint64 counted = 0;
    qint64 total = 0;
    for (std::size_t i = 0; i < result.bins.size(); ++i) {
        const LengthBin& bin = result.bins[i];
        // The open bin is exempt from the width and from the upper edge text; both are checked for
        // it at the end.
        if (!isOpenBin(result, i)) {
            QCOMPARE(bin.to - bin.from, width);
            QCOMPARE(binToText(result, i), durationText(bin.to));
        }
        // Bins join without gaps, the open one included, so it starts at the last closed edge.
        QVERIFY(i == 0 || bin.from == result.bins[i - 1].to);
        counted += bin.count;
        total += bin.total;
    }
    // Together with the sum below this shows that no track is lost or counted twice when some are
    // moved to the open bin.
    QCOMPARE(counted, qint64(lengths.size()));
    qint64 sum = 0;
    for (const TrackLength& l : lengths)
        sum += l.seconds;
    QCOMPARE(total, sum);
    if (openFrom < 0)
        return;
    const std::size_t last = result.bins.size() - 1;
    QCOMPARE(result.bins[last].from, openFrom);
    QCOMPARE(result.bins[last].count, openCount);
    // The open bin still has a finite upper edge, one second past the longest track, so the rule
    // that a bin leaves out its upper edge holds for it too.
    QCOMPARE(result.bins[last].to, qint64(*std::max_element(longer.begin(), longer.end())) + 1);
    QCOMPARE(binFromText(result, last), QStringLiteral("от ") + durationText(openFrom));
    // An open bin is written by its start alone, so the text for its end is empty.
    QCOMPARE(binToText(result, last), QString());
}

// Bulks and outliers of every size, up to the largest length: at most 20 bins,
// each track in the one whose edges hold it, the open one from its edge on.
void TestLengthBins::everyTrackInItsBin() {
    std::mt19937 random(24);
    const int maxLength = std::numeric_limits<std::int32_t>::max();
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        // The limits keep the sum in range: low is at most 1073741823 and so is the spread at
        // scale 30, which together give 2147483646, one below the largest length.
        const int scale = std::uniform_int_distribution<int>(4, 30)(random);
        const int low = std::uniform_int_distribution<int>(0, maxLength / 2)(random);
        const int spread = std::uniform_int_distribution<int>(0, (1 << scale) - 1)(random);
        std::vector<TrackLength> lengths;
        const int n = std::uniform_int_distribution<int>(1, 400)(random);
        for (int i = 0; i < n; ++i) {
            // About one track in 200 is an outlier, often below the 1 % that an open bin may take,
            // so rounds with and without one both occur.
            const bool outlier = std::uniform_int_distribution<int>(0, 199)(random) == 0;
            const int s = outlier ? std::uniform_int_distribution<int>(low, maxLength)(random)
                                  : low + std::uniform_int_distribution<int>(0, spread)(random);
            lengths.push_back({i + 1, s});
        }
        const LengthBins result = binLengths(lengths);
        const auto where = qPrintable(QStringLiteral("round %1").arg(round));
        QVERIFY2(!result.bins.empty() && result.bins.size() <= 20, where);
        opened += result.lastOpen ? 1 : 0;
        std::vector<qint64> counts(result.bins.size());
        for (const TrackLength& l : lengths) {
            std::size_t i = 0;
            // A plain walk along the edges finds the bin without using the code under test. It
            // works for the open bin as well, since that one has an upper edge past the longest
            // track.
            while (i < result.bins.size() && l.seconds >= result.bins[i].to)
                ++i;
            QVERIFY2(i < result.bins.size() && l.seconds >= result.bins[i].from, where);
            ++counts[i];
        }
        // The recount has to match bin by bin; equal sums alone would not show a track placed one
        // bin off.
        for (std::size_t i = 0; i < counts.size(); ++i)
            QVERIFY2(counts[i] == result.bins[i].count, where);
    }
    // Without this the test could pass on rounds that never made an open bin.
    QVERIFY(opened > 100);  // the case is met, not only the usual one
}

QTEST_GUILESS_MAIN(TestLengthBins)
#include "test_length_bins.moc"
