// Tests src/formats/entry_rows: the list's rows, statistics and caption made
// from entries of other formats are those of a PLS file with the same titles
// and lengths, with no summary rows.

#include "entries_text.h"
#include "formats/entry_rows.h"
#include "formats/m3u_reader.h"
#include "formats/xspf_reader.h"
#include "playlist/playlist_reader.h"
#include "rows_text.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::formats;

using testing::entriesText;
using testing::rowsText;

// Feeds small M3U and XSPF texts through their readers and turns the entries into list rows by two
// routes: rowsFromEntries, which leaves the entries usable, and rowsTakingTitles, which consumes
// them together with the ListTitles that the same reading filled. rowsText and entriesText flatten
// the results to strings, so whole lists are compared at once. The first route is held against a
// parsed PLS and literal rows, and then gives the expected values for the second. The last test
// drops the rows or the entries first, to see how the two keep each other readable and whether
// both are freed.
class TestEntryRows : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void sameAsPls();
    void xspfRows();
    void titlesTaken_data();
    void titlesTaken();
    void rowsKeepEntries();
};

// The PLS file's title and length lines, without the count and version rows.
void TestEntryRows::sameAsPls() {
    // Track 3 spells out its file name as its title and has no length, because that is what an M3U
    // path without #EXTINF comes to.
    const playlist::LoadedPlaylist pls = playlist::parsePlaylist(
        "[playlist]\nFile1=a.mp3\nTitle1=Один, два\nLength1=245\nFile2=b\nTitle2=Поток\n"
        "Length2=-1\nFile3=c.mp3\nTitle3=c.mp3\nFile4=d\nTitle4=Half\nLength4=2.5\n");
    const playlist::LoadedPlaylist m3u = rowsFromEntries(
        readM3u("#EXTM3U\n#PLAYLIST:Мой список\n#EXTINF:245,Один, два\na.mp3\n#EXTINF:-1,Поток\nb\n"
                "c.mp3\n#EXTINF:2.5,Half\nd\n",
                M3uText::Utf8));
    QCOMPARE(rowsText(m3u), rowsText(pls));
    // The literal rows guard against both readings being wrong alike. The total is 245 + 2.5 =
    // 247.5, shown as 248, and the shortest length, 2.5, shows as 2. The -1 counts in neither, nor
    // does track 3, which has no length.
    QCOMPARE(
        rowsText(m3u),
        (QStringList{QStringLiteral(" 1|Один, два|245 сек."), QStringLiteral(" 2|Поток|-1 сек."),
                     QStringLiteral(" 3|c.mp3"), QStringLiteral(" 4|Half|2.5 сек."),
                     QStringLiteral("4 tracks, 248 s, 2..245")}));
    QCOMPARE(m3u.caption, std::optional<QString>(QStringLiteral("Мой список")));
    // Rows count from 0 and tracks from 1, so the four tracks end at row 3, which is also where
    // track 4 is found below.
    QCOMPARE(m3u.lastRow, 3);
    QCOMPARE(m3u.visibleRow, -1);
    QCOMPARE(m3u.rows->tracks().title(2), QStringLiteral("Поток"));
    QCOMPARE(m3u.rows->tracks().row(4), 3u);

    // Without entries the statistics line remains, all zeros, and the caption is an unset
    // optional, not an empty string.
    const playlist::LoadedPlaylist empty = rowsFromEntries(readM3u("#EXTM3U\n", M3uText::Utf8));
    QCOMPARE(rowsText(empty), QStringList{QStringLiteral("0 tracks, 0 s, 0..0")});
    QVERIFY(!empty.caption);
}

void TestEntryRows::xspfRows() {
    entries::PlaylistEntries read;
    // The reader fills its second argument and returns the error text, so an empty string here
    // means success.
    QCOMPARE(readXspf("<playlist xmlns=\"http://xspf.org/ns/0/\"><title>X</title><trackList>"
                      "<track><location>file:///m/One.ogg</location><duration>61499</duration>"
                      "</track><track><title>Two</title></track></trackList></playlist>",
                      read),
             QString());
    const playlist::LoadedPlaylist rows = rowsFromEntries(read);
    // The untitled track takes the last part of its location as its title, and its 61499 ms show
    // as 61 s. The second track has no duration and adds nothing to the statistics, so shortest
    // and longest are both 61.
    QCOMPARE(rowsText(rows),
             (QStringList{QStringLiteral(" 1|One.ogg|61 сек."), QStringLiteral(" 2|Two"),
                          QStringLiteral("2 tracks, 61 s, 61..61")}));
    QCOMPARE(rows.caption, std::optional<QString>(QStringLiteral("X")));
}

void TestEntryRows::titlesTaken_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // Chunks of every size from 1 byte cut each #EXTINF from its path somewhere.
    const QByteArray m3u =
        "#EXTM3U\n#PLAYLIST:Имя\n#EXTINF:245,Один, два\na.mp3\n#EXTINF:-1,Поток\r\nhttp://x/b\n"
        "c/d.mp3\n#EXTINF:12,Сирота\n#EXTINF:2.5,Half\nd\n#EXTINF:x,\n/e/Без имени.ogg\n"
        "#EXTINF:7,Сирота в конце\n";
    QTest::newRow("m3u8") << m3u << QStringLiteral("a.m3u8");
    QTest::newRow("m3u, Windows-1251")
        << QByteArray("#EXTINF:5,\xcf\xe5\xf1\xed\xff\nf.mp3\n") << QStringLiteral("a.m3u");
    // The literal is split after \xff because the b that follows is a hex digit and would be read
    // as part of the escape.
    QTest::newRow("m3u8, not UTF-8") << QByteArray(
                                            "#EXTINF:5,a\xff"
                                            "b\nf.mp3\n#EXTINF:1,\nq/g\n")
                                     << QStringLiteral("a.m3u8");
    // An #EXTINF with no path after it makes no entry, so taking titles must also work when there
    // are none to take.
    QTest::newRow("no entries") << QByteArray("#EXTM3U\n#EXTINF:1,x\n") << QStringLiteral("a.m3u8");
    QTest::newRow("xspf")
        << QByteArray(
               "<playlist xmlns=\"http://xspf.org/ns/0/\"><title>X</title><trackList>"
               "<track><location>file:///m/One.ogg</location><duration>61499</duration>"
               "</track><track><title>Два</title><title>Три</title></track>"
               "<track><location>b/c.mp3</location><title> </title></track>"
               "<track><title>Четыре &amp; пять</title><location>d.mp3</location>"
               "<duration>n</duration></track></trackList></playlist>")
        << QStringLiteral("a.xspf");
}

// Taken by the rows, each title is kept once, and the rows and the entries
// read as they do when the rows copy the titles, in one pass and on threads.
void TestEntryRows::titlesTaken() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    const bool xspf = name.endsWith(QLatin1String(".xspf"));
    const M3uText text = m3uTextFor(name);
    entries::PlaylistEntries plain;
    // The reference reading gets no ListTitles, so its titles stay in the entries' own pool and
    // can be measured below.
    if (xspf)
        QCOMPARE(readXspf(bytes, plain, {1}), QString());
    else
        plain = readM3u(bytes, text, testing::smallChunks(1, 0));
    const QStringList expectedRows = rowsText(rowsFromEntries(plain));
    const QStringList expectedEntries = entriesText(plain);
    // Adds up the UTF-8 bytes of the titles that are not marked kFileName. This is the least the
    // pool must shrink by once the rows have taken the titles.
    std::size_t copiedTitles = 0;
    for (const entries::Entry& entry : plain.entries) {
        if (!(entry.title.text & entries::EntryValue::kFileName))
            copiedTitles += static_cast<std::size_t>(plain.utf8(entry.title).size());
    }

    const playlist::LoadedPlaylist copied = rowsFromEntries(plain);
    // A QCOMPARE that fails in here returns from the lambda alone: the test is marked as failed,
    // but the loops below go on with the next reading.
    const auto check = [&](const RowsOfEntries& load) {
        QCOMPARE(rowsText(load.playlist), expectedRows);
        QCOMPARE(entriesText(*load.entries), expectedEntries);
        QCOMPARE(load.playlist.caption, copied.caption);
        QCOMPARE(load.playlist.lastRow, copied.lastRow);
        const playlist::PlaylistRows& rows = *load.playlist.rows;
        for (std::int32_t track = 1; track <= rows.tracks().count(); ++track)
            QCOMPARE(rows.tracks().row(track), copied.rows->tracks().row(track));
        for (const entries::Entry& entry : load.entries->entries)
            QVERIFY(entry.title.inList());
        // The entries' pool lacks every title it held that is no file's name.
        QVERIFY(load.entries->texts.byteSize() + copiedTitles <= plain.texts.byteSize());
    };
    if (xspf) {
        // Both readings start from a fresh ListTitles and fresh entries, since the previous round
        // moved its own away.
        for (const XspfOptions& options : {XspfOptions{1}, XspfOptions{3, 0}}) {
            ListTitles titles;
            entries::PlaylistEntries read;
            QCOMPARE(readXspf(bytes, read, options, &titles), QString());
            check(rowsTakingTitles(std::move(read), std::move(titles)));
        }
        return;
    }
    // Chunk 0 stands for the reading in one pass; sizes from 1 to the whole length go to three
    // threads.
    for (std::int64_t chunk = 0; chunk <= bytes.size(); ++chunk) {
        ListTitles titles;
        entries::PlaylistEntries read = readM3u(
            bytes, text, chunk == 0 ? testing::smallChunks(1, 0) : testing::smallChunks(3, chunk),
            &titles);
        check(rowsTakingTitles(std::move(read), std::move(titles)));
    }
}

// The rows read their lengths from the entries they keep, and the entries
// their titles from the rows: either, held alone, still reads whole, and
// nothing is kept once both are dropped.
void TestEntryRows::rowsKeepEntries() {
    // The last path has no #EXTINF, so a title that is a file's name is kept alive beside two that
    // were written out.
    const QByteArray bytes = "#EXTINF:245,Один\na.mp3\n#EXTINF:-1,Два\nb\nc/d.mp3\n";
    const entries::PlaylistEntries plain = readM3u(bytes, M3uText::Utf8);
    const QStringList expectedEntries = entriesText(plain);
    const QStringList expectedRows = rowsText(rowsFromEntries(plain));
    for (const bool keepRows : {true, false}) {
        ListTitles titles;
        entries::PlaylistEntries read = readM3u(bytes, M3uText::Utf8, {}, &titles);
        RowsOfEntries made = rowsTakingTitles(std::move(read), std::move(titles));
        // Weak pointers watch both objects without owning them, so they do not disturb the counts
        // being tested.
        const std::weak_ptr<const playlist::PlaylistRows> rows = made.playlist.rows;
        const std::weak_ptr<const entries::PlaylistEntries> entries = made.entries;
        if (keepRows) {
            // Drops the test's own handle on the entries. The rows must still find their lengths,
            // so they have to hold the entries themselves.
            made.entries.reset();
            QCOMPARE(rowsText(made.playlist), expectedRows);
        } else {
            made.playlist.rows.reset();
            QCOMPARE(entriesText(*made.entries), expectedEntries);
        }
        // Lets go of the handle that was left. If rows and entries owned each other in a cycle,
        // neither weak pointer would expire.
        made = {};
        QVERIFY(rows.expired());
        QVERIFY(entries.expired());
    }
}

QTEST_GUILESS_MAIN(TestEntryRows)
#include "test_entry_rows.moc"
