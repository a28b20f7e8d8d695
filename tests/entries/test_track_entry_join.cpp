// Tests src/entries/track_entry_join: the lines the entry reading takes as the
// list's titles, held against the list's own reading, and which list track an
// entry is.

#include "entries/playlist_entries.h"
#include "entries/track_entry_join.h"
#include "playlist/playlist_reader.h"
#include "playlist_samples.h"
#include "playlist_soup.h"

#include <QSet>
#include <QTest>

using namespace korvelin;
using namespace korvelin::entries;
using korvelin::testing::toWindows1251;

using Tracks = QList<int>;
Q_DECLARE_METATYPE(Tracks)

namespace {

// The track of each entry, in the entries' order.
Tracks entryTracks(const PlaylistEntries& entries) {
    Tracks tracks;
    for (std::size_t i = 0; i < entries.entries.size(); ++i)
        tracks << entries.join.trackOfEntry(entries, i);
    return tracks;
}

}  // namespace

class TestTrackEntryJoin : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void titleLines_data();
    void titleLines();
    void sameTracksAsTheList();
    void trackOfEntry_data();
    void trackOfEntry();
    void numberingAgreesWithTheLookUp();
};

void TestTrackEntryJoin::titleLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");      // the lines the list takes for titles
    QTest::addColumn<Tracks>("tracks");  // of the entries
    QTest::newRow("entries") << QByteArray("[playlist]\nFile1=a\nTitle1=A\nTitle2=B\n") << 2
                             << Tracks{1, 2};
    // Every line starting "Title" as written is a track, whatever follows.
    QTest::newRow("any tail") << QByteArray("Title\nTitles=x\nTitle=\nTitle1 no equals\n") << 4
                              << Tracks{};
    QTest::newRow("other case and blanks")
        << QByteArray("title1=a\n Title2=b\nTITLE3=c\n\tTitle4=d\n") << 0 << Tracks{0, 0, 0, 0};
    QTest::newRow("mixed ends") << QByteArray("x\rTitle1=a\r\ny\nTitle2=b\r\rTitle3=c") << 3
                                << Tracks{1, 2, 3};
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFTitle1=a\nTitle2=b\n") << 1 << Tracks{0, 1};
    QTest::newRow("windows-1251") << toWindows1251("Title1=Кино\n[Плейлист]\nTitle2=ДДТ\n") << 2
                                  << Tracks{1, 2};
    QTest::newRow("empty") << QByteArray() << 0 << Tracks{};
}

void TestTrackEntryJoin::titleLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(Tracks, tracks);
    const PlaylistEntries entries = readEntries(bytes);
    QCOMPARE(entries.join.trackCount(), count);
    QCOMPARE(entryTracks(entries), tracks);
}

// An entry's track is the list's track of the same title line: the same
// title, and no two entries on one track.
void TestTrackEntryJoin::sameTracksAsTheList() {
    for (quint64 seed = 1; seed <= 40; ++seed) {
        const QByteArray bytes = testing::PlaylistSoup(seed).lines(300);
        const PlaylistEntries entries = readEntries(bytes);
        const playlist::LoadedPlaylist list = playlist::parsePlaylist(bytes);
        const playlist::TrackNames& tracks = list.rows->tracks();
        QCOMPARE(entries.join.trackCount(), tracks.count());
        QSet<int> taken;
        for (std::size_t i = 0; i < entries.entries.size(); ++i) {
            const std::int32_t track = entries.join.trackOfEntry(entries, i);
            if (track == 0)
                continue;
            QVERIFY(track <= tracks.count());
            QVERIFY(!taken.contains(track));
            taken.insert(track);
            QCOMPARE(entries.utf8(entries.entries[i].title), tracks.titleUtf8(track));
        }
    }
}

void TestTrackEntryJoin::trackOfEntry_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("entry");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("reason");  // the box's text when the list shows no row
    const QByteArray plain = "[playlist]\nFile1=a\nTitle1=A\nFile2=b\nTitle2=B\n";
    const QString otherKey = QStringLiteral(
        "Запись 1 не показана в списке: её название в строке 2 начинается не с «Title» (ключ "
        "в другом регистре или с пробелом впереди), а список берёт названия только из строк, "
        "которые начинаются так.");
    QTest::newRow("first") << plain << qint64{1} << 1 << QString();
    QTest::newRow("second") << plain << qint64{2} << 2 << QString();
    QTest::newRow("no such entry")
        << plain << qint64{3} << 0 << QStringLiteral("Запись 3 не показана в списке.");
    // A stray title line is a track of the list before the entries' own.
    QTest::newRow("after a stray title")
        << QByteArray("Title=stray\nFile1=a\nTitle1=A\n") << qint64{1} << 2 << QString();
    QTest::newRow("numbers out of order")
        << QByteArray("Title2=B\nTitle1=A\n") << qint64{1} << 2 << QString();
    QTest::newRow("no title line")
        << QByteArray("File1=a\nLength1=3\n") << qint64{1} << 0
        << QStringLiteral(
               "Запись 1 не показана в списке: у неё нет строки названия "
               "«Title1=», а список показывает только треки с названием.");
    QTest::newRow("title in other case")
        << QByteArray("File1=a\nTITLE1=A\n") << qint64{1} << 0 << otherKey;
    QTest::newRow("title after a blank")
        << QByteArray("File1=a\n Title1=A\n") << qint64{1} << 0 << otherKey;
    // Zeros before the number do not count towards its 18 digits; a title with
    // 19 digits after them is a track of the list and no entry's title.
    const QByteArray zeros(30, '0');
    QTest::newRow("zeros before 18 digits")
        << "File" + zeros + "999999999999999999=a\nTitle" + zeros + "999999999999999999=A\n"
        << qint64{999999999999999999} << 1 << QString();
    QTest::newRow("19 digits after the zeros")
        << "Title" + zeros + "1000000000000000000=long\nFile1=a\nTitle1=A\n"
        << qint64{1} << 2 << QString();
    // The entry's title is its first title line; the repeat is a track of its own.
    QTest::newRow("repeated number")
        << QByteArray("Title1=A\nTitle1=again\nTitle2=B\n") << qint64{2} << 3 << QString();
}

void TestTrackEntryJoin::trackOfEntry() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, entry);
    QFETCH(int, track);
    QFETCH(QString, reason);
    const PlaylistEntries entries = readEntries(bytes);
    QCOMPARE(listTrackOfEntry(entries, entry), track);
    if (track == 0)
        QCOMPARE(notInListReason(entries, entry), reason);
}

// The numbering looks beside the last entry and title first; it finds what a
// look-up of each finding's entry finds, in any order of the findings.
void TestTrackEntryJoin::numberingAgreesWithTheLookUp() {
    for (quint64 seed = 1; seed <= 40; ++seed) {
        const QByteArray bytes = testing::PlaylistSoup(seed).lines(300);
        const PlaylistEntries entries = readEntries(bytes);
        FindingList findings;
        for (const Finding& f : entries.findings)
            findings.push_back(f);
        for (std::int64_t n = 0; n <= 40; ++n)
            findings.push_back({1, n, FindingKind::NoTitle, {}});
        for (std::int64_t n = 40; n >= 0; n -= 3)
            findings.push_back({1, n, FindingKind::NoTitle, {}});
        const std::vector<std::int32_t> tracks = numberInList(findings, entries);
        QCOMPARE(tracks.size(), findings.size());
        int numbered = 0;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            QCOMPARE(tracks[i], f.entry > 0 ? listTrackOfEntry(entries, f.entry) : 0);
            numbered += tracks[i] > 0;
        }
        QVERIFY(numbered > 0 || entries.join.trackCount() == 0);
    }
}

QTEST_GUILESS_MAIN(TestTrackEntryJoin)
#include "test_track_entry_join.moc"
