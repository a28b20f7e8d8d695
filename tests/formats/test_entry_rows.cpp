// Tests src/formats/entry_rows: the list's rows, statistics and caption made
// from entries of other formats are those of a PLS file with the same titles
// and lengths, with no summary rows.

#include "formats/entry_rows.h"
#include "formats/m3u_reader.h"
#include "formats/xspf_reader.h"
#include "playlist/playlist_reader.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::formats;

namespace {

// Every row as the list shows it: number, then each cell as its text.
QStringList shown(const playlist::LoadedPlaylist& p) {
    QStringList out;
    for (std::size_t i = 0; i < p.rows->rowCount(); ++i) {
        QString line = (p.rows->bold(i) ? QStringLiteral("*") : QString()) + p.rows->text(i);
        for (std::uint32_t s = 1; s <= p.rows->subItemCount(i); ++s)
            line += QLatin1Char('|') + p.rows->subItem(i, s);
        out << line;
    }
    out << QStringLiteral("%1 tracks, %2 s, %3..%4")
               .arg(p.stats.track_cnt)
               .arg(p.stats.total_len)
               .arg(p.stats.min_len)
               .arg(p.stats.max_len);
    return out;
}

}  // namespace

class TestEntryRows : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void sameAsPls();
    void xspfRows();
};

// The PLS file's title and length lines, without the count and version rows.
void TestEntryRows::sameAsPls() {
    const playlist::LoadedPlaylist pls = playlist::parsePlaylist(
        "[playlist]\nFile1=a.mp3\nTitle1=Один, два\nLength1=245\nFile2=b\nTitle2=Поток\n"
        "Length2=-1\nFile3=c.mp3\nTitle3=c.mp3\nFile4=d\nTitle4=Half\nLength4=2.5\n");
    const playlist::LoadedPlaylist m3u = rowsFromEntries(
        readM3u("#EXTM3U\n#PLAYLIST:Мой список\n#EXTINF:245,Один, два\na.mp3\n#EXTINF:-1,Поток\nb\n"
                "c.mp3\n#EXTINF:2.5,Half\nd\n",
                M3uText::Utf8));
    QCOMPARE(shown(m3u), shown(pls));
    QCOMPARE(
        shown(m3u),
        (QStringList{QStringLiteral(" 1|Один, два|245 сек."), QStringLiteral(" 2|Поток|-1 сек."),
                     QStringLiteral(" 3|c.mp3"), QStringLiteral(" 4|Half|2.5 сек."),
                     QStringLiteral("4 tracks, 248 s, 2..245")}));
    QCOMPARE(m3u.caption, std::optional<QString>(QStringLiteral("Мой список")));
    QCOMPARE(m3u.lastRow, 3);
    QCOMPARE(m3u.visibleRow, -1);
    QCOMPARE(m3u.rows->tracks().title(2), QStringLiteral("Поток"));
    QCOMPARE(m3u.rows->tracks().row(4), 3u);

    const playlist::LoadedPlaylist empty = rowsFromEntries(readM3u("#EXTM3U\n", M3uText::Utf8));
    QCOMPARE(shown(empty), QStringList{QStringLiteral("0 tracks, 0 s, 0..0")});
    QVERIFY(!empty.caption);
}

void TestEntryRows::xspfRows() {
    entries::PlaylistEntries read;
    QCOMPARE(readXspf("<playlist xmlns=\"http://xspf.org/ns/0/\"><title>X</title><trackList>"
                      "<track><location>file:///m/One.ogg</location><duration>61499</duration>"
                      "</track><track><title>Two</title></track></trackList></playlist>",
                      read),
             QString());
    const playlist::LoadedPlaylist rows = rowsFromEntries(read);
    QCOMPARE(shown(rows),
             (QStringList{QStringLiteral(" 1|One.ogg|61 сек."), QStringLiteral(" 2|Two"),
                          QStringLiteral("2 tracks, 61 s, 61..61")}));
    QCOMPARE(rows.caption, std::optional<QString>(QStringLiteral("X")));
}

QTEST_GUILESS_MAIN(TestEntryRows)
#include "test_entry_rows.moc"
