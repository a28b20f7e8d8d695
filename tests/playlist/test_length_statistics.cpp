// Tests src/playlist/length_statistics through the statistics of whole playlists.

#include "playlist/playlist_reader.h"
#include "playlist_samples.h"

#include <QTest>

#include <cmath>
#include <cstdint>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Every check goes through parsePlaylist and looks only at the stats of the result. Qt Test runs
// statistics() once for each row that statistics_data() adds, fetching the columns by name and
// type, so both must agree.
class TestLengthStatistics : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void statistics_data();
    void statistics();
    void totalBeyondExactWholes();
};

void TestLengthStatistics::statistics_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("min_len");
    QTest::addColumn<int>("max_len");
    QTest::newRow("no lengths") << utf8("Title1=a\nTitle2=b\n") << qint64(0) << 0 << 0;
    QTest::newRow("only long tracks")
        << utf8("Title1=a\nLength1=3000\nTitle2=b\nLength2=1200\n") << qint64(4200) << 1200 << 3000;
    QTest::newRow("minus one is not counted")
        << utf8("Title1=a\nLength1=180\nTitle2=s\nLength2=-1\nTitle3=b\nLength3=200\n")
        << qint64(380) << 180 << 200;
    // A tie goes to the even neighbour, so 2.5 becomes 2 in the total, the minimum and the
    // maximum; rounding halves up would give 3.
    QTest::newRow("half rounds to even") << utf8("Title1=a\nLength1=2.5\n") << qint64(2) << 2 << 2;
    // The total is rounded after each addition: 0 + 2.5 becomes 2, then 2 + 3.5 = 5.5 becomes 6.
    // The maximum 3.5 rounds to 4.
    QTest::newRow("halves in the total")
        << utf8("Title1=a\nLength1=2.5\nTitle2=b\nLength2=3.5\n") << qint64(6) << 2 << 4;
    QTest::newRow("minus zero counts as zero")
        << utf8("Title1=a\nLength1=-0\n") << qint64(0) << 0 << 0;
    // 1e999 reads as infinity and 3000000000 exceeds the 32-bit maximum of 2147483647, so only the
    // 7 reaches the total and the extremes.
    QTest::newRow("out of range not counted")
        << utf8("Title1=a\nLength1=1e999\nTitle2=b\nLength2=3000000000\nTitle3=c\nLength3=7\n")
        << qint64(7) << 7 << 7;
    QTest::newRow("largest counted length")
        << utf8("Title1=a\nLength1=2147483647\nTitle2=b\nLength2=2147483647\n")
        << qint64(4294967294) << 2147483647 << 2147483647;
    QTest::newRow("total beyond 32 bits") << utf8(
                                                 "Title1=a\nLength1=2000000000\nTitle2=b\nLength2="
                                                 "2000000000\nTitle3=c\nLength3=2000000000\n")
                                          << qint64(6000000000) << 2000000000 << 2000000000;
    QTest::newRow("length before any row counts")
        << utf8("Length0=40\nTitle1=a\nLength1=60\n") << qint64(100) << 40 << 60;
}

void TestLengthStatistics::statistics() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, total);
    QFETCH(int, min_len);
    QFETCH(int, max_len);
    const PlaylistStats s = parsePlaylist(bytes).stats;
    QCOMPARE(s.total_len, total);
    QCOMPARE(s.min_len, min_len);
    QCOMPARE(s.max_len, max_len);
}

void TestLengthStatistics::totalBeyondExactWholes() {
    // From 2^53 on a double holds even wholes only, so each odd length added
    // rounds the total: lengths can no longer be summed first and added at once.
    constexpr int kLengths = 4194400;  // times 2147483647 passes 2^53
    // The total passes 2^53 at the 4194305th length, so the last 95 of these and the four short
    // ones below are added where doubles lie 2 apart.
    QByteArray bytes = "Title1=a\n" + QByteArray("Length=2147483647\n").repeated(kLengths);
    bytes += "Length=0.5\nLength=3\nLength=1.5\nLength=7\n";
    double expected = 0;
    for (int i = 0; i < kLengths; ++i)
        expected = std::nearbyint(expected + 2147483647.0);
    for (const double seconds : {0.5, 3.0, 1.5, 7.0})
        expected = std::nearbyint(expected + seconds);
    // Guards the premise: with fewer lengths the total would stay exact and the comparison would
    // no longer exercise the rounding.
    QVERIFY(expected > 9007199254740992.0);
    // One thread and four must give the same total, although the rounding depends on the order of
    // the additions.
    for (const int threads : {1, 4}) {
        ReadOptions options;
        options.threads = threads;
        const PlaylistStats stats = parsePlaylist(bytes, options).stats;
        QCOMPARE(stats.total_len, static_cast<std::int64_t>(expected));
        QCOMPARE(stats.max_len, 2147483647);
        // The smallest length, 0.5, is a tie and rounds to the even 0.
        QCOMPARE(stats.min_len, 0);
    }
}

QTEST_GUILESS_MAIN(TestLengthStatistics)
#include "test_length_statistics.moc"
