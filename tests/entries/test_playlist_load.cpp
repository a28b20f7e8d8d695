// Tests src/entries/playlist_load: one reading of a file gives the list's
// rows and the entries, each as its own reading alone gives them, on the
// chunked road too.

#include "entries/playlist_load.h"
#include "entries_text.h"
#include "playlist/playlist_file.h"
#include "playlist_samples.h"
#include "playlist_soup.h"
#include "reference_playlist.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::testing;

// Writes generated playlist text to a temporary file, loads it with one call, and holds each half
// of the result against its own yardstick: the list against a reference loader, the entries
// against a separate reading of the same bytes. A missing file must give neither half, only an
// error.
class TestPlaylistLoad : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void bothFromOneReading();
    void refusedAsTheList();
};

void TestPlaylistLoad::bothFromOneReading() {
    for (quint64 seed = 1; seed <= 12; ++seed) {
        QByteArray bytes = PlaylistSoup(seed).lines(300);
        // Seeds 3, 6, 9 and 12 get a first line in Windows-1251, so four of the twelve files hold
        // bytes that are not valid UTF-8.
        if (seed % 3 == 0)
            bytes = toWindows1251("Title1=Кино\n") + bytes;
        const TemporaryPlaylist file(bytes);
        QVERIFY(file.written());
        const QStringList entries = shownReading(entries::readEntries(bytes));
        const playlist::ReferenceLoad reference = playlist::referenceLoad(bytes);
        for (const playlist::ReadOptions& options :
             {playlist::ReadOptions{}, smallChunks(2, 5), smallChunks(3, 64)}) {
            const entries::PlaylistLoad load = entries::loadPlaylistFile(file.path(), options);
            // Both halves are dereferenced below, so this check has to come first.
            QVERIFY2(load.playlist && load.entries, qPrintable(load.error));
            QCOMPARE(playlist::differenceFromReference(*load.playlist, reference), QString());
            QCOMPARE(shownReading(*load.entries), entries);
            QCOMPARE(load.entries->join.trackCount(), load.playlist->stats.track_cnt);
            QCOMPARE(load.stamp, entries::fileStamp(file.path()));
        }
    }
}

void TestPlaylistLoad::refusedAsTheList() {
    const QString missing = QStringLiteral("/nonexistent/x.pls");
    const entries::PlaylistLoad load = entries::loadPlaylistFile(missing);
    QVERIFY(!load.playlist);
    QVERIFY(!load.entries);
    // The expected text is taken from the list's own reader, so both roads must word the failure
    // alike.
    QCOMPARE(load.error, playlist::readPlaylistFile(missing).error);
}

QTEST_GUILESS_MAIN(TestPlaylistLoad)
#include "test_playlist_load.moc"
