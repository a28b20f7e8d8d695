// Tests src/playlist/playlist_builder: the rows, track names and caption of a playlist.

#include "playlist/playlist_reader.h"
#include "playlist_samples.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Checks what parsePlaylist makes of small playlists written inside the tests. Each test parses
// its text anew and shares no state with the others, so they can run in any order. Where the
// layout matters, the rows are compared as one list of strings, with cells split by "|" and a
// blank row as an empty string; statistics, track positions and caption are read from the loaded
// result itself.
class TestPlaylistBuilder : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void usualLayout();
    void headerFirstEntryCount();
    void lengthsGoToTheRowAddedLast();
    void caption();
};

void TestPlaylistBuilder::usualLayout() {
    const LoadedPlaylist p = parsePlaylist(kTypicalPls);
    QCOMPARE(dumpRows(p), (QStringList{
                              QStringLiteral(" 1|Artist - Song A|180 сек."),
                              QStringLiteral(" 2|Second = with equals|200 сек."),
                              QStringLiteral(" 3|Третий|250 сек."),
                              QString(),
                              QStringLiteral("*Всего треков: |3"),
                              QStringLiteral("*Версия списка: |2"),
                          }));
    // The statistics cover the three track lengths: 180 + 200 + 250 = 630.
    QCOMPARE(p.stats.track_cnt, 3);
    QCOMPARE(p.stats.total_len, 630);
    QCOMPARE(p.stats.min_len, 180);
    QCOMPARE(p.stats.max_len, 250);
    // Rows count from 0, so 5 is the version row, last of six.
    QCOMPARE(p.visibleRow, 5);
    QCOMPARE(p.lastRow, 5);
    QVERIFY(!p.caption);
    const TrackNames& names = p.rows->tracks();
    QCOMPARE(names.count(), 3);
    QCOMPARE(names.title(3), QStringLiteral("Третий"));
    // Tracks count from 1 but rows from 0, so track 2 is on row 1.
    QCOMPARE(names.row(2), 1u);
}

void TestPlaylistBuilder::headerFirstEntryCount() {
    // Every title line counts, wherever the entry-count line stands.
    const LoadedPlaylist p = parsePlaylist(
        "[playlist]\nNumberOfEntries=5\nTitle1=a\nLength1=10\nTitle2=b\nLength2=20\nVersion=2\n");
    QCOMPARE(
        dumpRows(p),
        (QStringList{QString(), QStringLiteral("*Всего треков: |5"), QStringLiteral(" 1|a|10 сек."),
                     QStringLiteral(" 2|b|20 сек."), QStringLiteral("*Версия списка: |2")}));
    // The declared 5 reaches only the row's text; the count comes from the two title lines.
    QCOMPARE(p.stats.track_cnt, 2);
    QCOMPARE(p.rows->tracks().row(1), 2u);
}

// The number in a length key picks no row. Length0 comes before any row and is dropped, both
// Length1 values join track 1, and Length9 lands on the entry-count row, where even "x" gets the
// suffix.
void TestPlaylistBuilder::lengthsGoToTheRowAddedLast() {
    const LoadedPlaylist p = parsePlaylist(
        "Length0=1\nTitle1=a\nLength1=10\nLength1=11\nNumberOfEntries=1\nLength9=x\nVersion=2\n");
    QCOMPARE(dumpRows(p), (QStringList{QStringLiteral(" 1|a|10 сек.|11 сек."), QString(),
                                       QStringLiteral("*Всего треков: |1|x сек."),
                                       QStringLiteral("*Версия списка: |2")}));
}

void TestPlaylistBuilder::caption() {
    QCOMPARE(parsePlaylist("PlaylistName=Мой список\nTitle1=a\n").caption,
             std::optional<QString>(QStringLiteral("Мой список")));
    // An empty value still sets a caption, unlike a missing line, which leaves the optional empty.
    QCOMPARE(parsePlaylist("PlaylistName=\n").caption, std::optional<QString>(QString()));
    QCOMPARE(parsePlaylist("PlaylistName=first\nPlaylistName=last\n").caption,
             std::optional<QString>(QStringLiteral("last")));
    QVERIFY(!parsePlaylist("Title1=a\n").caption);
}

QTEST_GUILESS_MAIN(TestPlaylistBuilder)
#include "test_playlist_builder.moc"
