/*
 * Checks what a new load replaces in the program's state and what it leaves alone. Each table row
 * is parsed and handed to a state that still holds the results of an earlier load and search.
 * Totals, lengths, track count and titles must then come from the new file, even when it is empty.
 * The current row moves only if the load added rows, and the search, the file name and the loaded
 * flag stay as they were.
 */
#include "playlist/loaded_playlist.h"
#include "playlist/playlist_reader.h"
#include "state/main_state.h"

#include <QTest>

#include <cstdint>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;

namespace {

// A state as a previous load and search leave it.
MainState earlierState() {
    MainState state;
    // The numbers differ from the new totals in the table, so a field that takeLoaded() forgot to
    // set would show up.
    state.total_len = 999;
    state.track_cnt = 9;
    state.min_len = 5;
    state.max_len = 500;
    state.cur_item = 7;
    state.file_name = QStringLiteral("earlier.pls");
    state.loaded = true;
    state.find_pos = 3;
    state.find_text = QStringLiteral("Кино");
    const LoadedPlaylist earlier = parsePlaylist("Title1=earlier\n");
    // This pointer refers to the titles inside the rows but shares ownership of the rows
    // themselves. The titles therefore stay valid after the local load is gone.
    state.track_names = std::shared_ptr<const TrackNames>(earlier.rows, &earlier.rows->tracks());
    return state;
}

}  // namespace

class TestMainState : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void takesTheLoad_data();
    void takesTheLoad();
};

void TestMainState::takesTheLoad_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("min_len");
    QTest::addColumn<int>("max_len");
    QTest::addColumn<qint64>("curItem");
    QTest::addColumn<QStringList>("titles");
    // The total is 10 + 30 = 40, and the current row is the last one added, row 1.
    QTest::newRow("titles and lengths")
        << QByteArray("Title1=Кино - Звезда\nLength1=10\nTitle2=ДДТ\nLength2=30\n") << qint64{40}
        << 2 << 10 << 30 << qint64{1}
        << QStringList{QStringLiteral("Кино - Звезда"), QStringLiteral("ДДТ")};
    // A length of -1 is left out of the total, the minimum and the maximum, which become 0, but
    // the track itself still counts.
    QTest::newRow("no counted length")
        << QByteArray("Title1=stream\nLength1=-1\n") << qint64{0} << 1 << 0 << 0 << qint64{0}
        << QStringList{QStringLiteral("stream")};
    // A load that adds no row leaves the mark where it was.
    QTest::newRow("nothing to show")
        << QByteArray() << qint64{0} << 0 << 0 << 0 << qint64{7} << QStringList{};
}

void TestMainState::takesTheLoad() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, total);
    QFETCH(int, tracks);
    QFETCH(int, min_len);
    QFETCH(int, max_len);
    QFETCH(qint64, curItem);
    QFETCH(QStringList, titles);

    MainState state = earlierState();
    // The load's result goes before the titles are read: they must outlive it.
    state.takeLoaded(parsePlaylist(file));

    QCOMPARE(state.total_len, total);
    QCOMPARE(state.track_cnt, tracks);
    QCOMPARE(state.min_len, min_len);
    QCOMPARE(state.max_len, max_len);
    QCOMPARE(state.cur_item, curItem);
    QStringList shown;
    // Tracks are numbered from 1, so the loop includes count() itself.
    for (std::int32_t k = 1; k <= state.track_names->count(); ++k)
        shown << state.track_names->title(k);
    QCOMPARE(shown, titles);
    // The search goes on where it was, and the caller says when the load is shown.
    QCOMPARE(state.find_pos, 3);
    QCOMPARE(state.find_text, QStringLiteral("Кино"));
    QCOMPARE(state.file_name, QStringLiteral("earlier.pls"));
    QVERIFY(state.loaded);
}

QTEST_GUILESS_MAIN(TestMainState)
#include "test_main_state.moc"
