// Tests src/formats/m3u_reader: M3U and M3U8 bytes to entries, read in one
// pass and in many small chunks on threads alike; the files by extension.

#include "entries/playlist_check.h"
#include "entries/playlist_export.h"
#include "entries_text.h"
#include "formats/m3u.h"
#include "formats/m3u_reader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::formats;
using namespace korvelin::testing;

namespace {

// The entries, then the encoding, the line ends and the lines.
QStringList describe(const PlaylistEntries& e) {
    // An entry reads "number|path@line|title@line|length@line", with "-" for no length. Findings
    // follow as "line|entry|text|detail", then the list's name, so one comparison covers positions
    // as well as values.
    QStringList out = entriesText(e);
    out << QStringLiteral("%1 lf %2 crlf %3 cr %4 lines %5")
               .arg(e.encoding == playlist::TextEncoding::Utf8 ? QStringLiteral("utf8")
                                                               : QStringLiteral("cp1251"))
               .arg(e.lfEnds)
               .arg(e.crlfEnds)
               .arg(e.crEnds)
               .arg(e.lines);
    return out;
}

playlist::ReadOptions inChunks(std::int64_t bytes) {
    playlist::ReadOptions options;
    options.threads = 3;
    options.chunkBytes = bytes;
    // With no least size, even a sample of a few bytes is cut into chunks; otherwise these inputs
    // could be read in one pass and the seams would go untested.
    options.minBytes = 0;
    return options;
}

}  // namespace

// The samples in cases_data go through readM3u whole and in chunks, and both must give one text.
// The other tests follow the entries onward: into the path check, in from files whose names choose
// the encoding, and round through the writer and back.
class TestM3uReader : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cases_data();
    void cases();
    void checkedAtPathLines();
    void filesByExtension();
    void readsWhatTheWriterWrites();
};

void TestM3uReader::cases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("m3u8");
    QTest::addColumn<QStringList>("expected");
    // n lines, each ending in LF.
    const auto utf8Lf = [](int n) {
        // One arg() call fills both %1 marks, as a sample with LF ends throughout has as many ends
        // as lines.
        return QStringLiteral("utf8 lf %1 crlf 0 cr 0 lines %1").arg(n);
    };

    QTest::newRow("with #EXTINF")
        << QByteArray("#EXTM3U\n#EXTINF:245,Artist - Song\n/music/a.mp3\n") << false
        << strings("1|/music/a.mp3@3|Artist - Song@2|245@2", "name -", utf8Lf(3));
    // The title is what follows the last slash, and its line is the path's own. An address that
    // ends in a slash leaves nothing there, so the whole address becomes the title.
    QTest::newRow("without #EXTINF: the file's name, no length")
        << QByteArray(
               "/music/Some Band/01 - One.mp3\nhttp://radio.example/live\nhttp://x.example/\n")
        << false
        << strings("1|/music/Some Band/01 - One.mp3@1|01 - One.mp3@1|-",
                   "2|http://radio.example/live@2|live@2|-",
                   "3|http://x.example/@3|http://x.example/@3|-", "name -", utf8Lf(3));
    // The title starts after the first comma outside quotes. Later commas stay in it, and the one
    // in "News, Talk" does not end the attributes, which are dropped from the length -1.
    QTest::newRow("a title with commas, attributes with a quoted comma")
        << QByteArray(
               "#EXTINF:187,One, Two, Three\na.mp3\n"
               "#EXTINF:-1 tvg-id=\"x\" group-title=\"News, Talk\",Radio, live\nb\n")
        << false
        << strings("1|a.mp3@2|One, Two, Three@1|187@1", "2|b@4|Radio, live@3|-1@3", "name -",
                   utf8Lf(4));
    // A second #EXTINF replaces the one that is waiting. The lost ones are reported on their own
    // lines with entry 0, because no entry exists for them.
    QTest::newRow("#EXTINF without a path: before another, and at the end")
        << QByteArray("#EXTINF:10,Lost\n#EXTINF:20,Kept\nkept.mp3\n#EXTINF:30,Last\n") << false
        << strings("1|kept.mp3@3|Kept@2|20@2", "1|0|#EXTINF без пути|", "4|0|#EXTINF без пути|",
                   "name -", utf8Lf(4));
    QTest::newRow("blank lines and comments between #EXTINF and its path")
        << QByteArray("\n  \n#EXTINF:5,Five\n\n#EXTGRP:g\n\t\n  five.mp3  \n\n") << false
        << strings("1|five.mp3@7|Five@3|5@3", "name -", utf8Lf(8));
    // CR LF counts as one end, not as a CR and an LF. The last line counts without an end, so
    // three ends make four lines.
    QTest::newRow("CR LF, CR and a last line without an end")
        << QByteArray("#EXTINF:1,A\r\na\r#EXTINF:2,B\r\nb") << false
        << strings("1|a@2|A@1|1@1", "2|b@4|B@3|2@3", "name -", "utf8 lf 0 crlf 2 cr 1 lines 4");
    // If the mark stayed, the first line would no longer begin with # and would become an entry.
    QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXTINF:3,T\nt.mp3\n")
                                       << true << strings("1|t.mp3@3|T@2|3@2", "name -", utf8Lf(3));
    // Not UTF-8 for the seam: the second mark stays a character of the path.
    QTest::newRow("two byte-order marks in a .m3u8 that is not UTF-8")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF#\xFF.mp3\n") << true
        << strings(QStringLiteral("1|\uFEFF#\uFFFD.mp3@1|\uFEFF#\uFFFD.mp3@1|-"), "name -",
                   utf8Lf(1));
    // Read by content: the bytes are not valid UTF-8, so the whole file is taken as Windows-1251.
    QTest::newRow("Windows-1251 .m3u")
        << QByteArray("#EXTINF:60,\xCA\xE8\xED\xEE\n\xCA\xE8\xED\xEE.mp3\n") << false
        << strings(QStringLiteral("1|Кино.mp3@2|Кино@1|60@1"), "name -",
                   "cp1251 lf 2 crlf 0 cr 0 lines 2");
    // Here the name settles the encoding, and each of the four bytes that do not fit becomes one
    // replacement character.
    QTest::newRow("the same bytes as .m3u8: UTF-8, replaced")
        << QByteArray("#EXTINF:60,\xCA\xE8\xED\xEE\nx.mp3\n") << true
        << strings(QStringLiteral("1|x.mp3@2|\uFFFD\uFFFD\uFFFD\uFFFD@1|60@1"), "name -",
                   utf8Lf(2));
    // The leading ./ keeps the # from starting the line, so this is a path, and the prefix stays
    // in it. The last line starts with # and is skipped.
    QTest::newRow("a path beginning with ./#")
        << QByteArray("#EXTINF:7,Hash\n./#1 song.mp3\n#not a path\n") << false
        << strings("1|./#1 song.mp3@2|Hash@1|7@1", "name -", utf8Lf(3));
    // The name may come after the entries, is trimmed, and carries the line of the tag that won,
    // here 4.
    QTest::newRow("tags in any case; the last #PLAYLIST: names it")
        << QByteArray("#playlist: First\n#extinf:9,Nine\nn\n#PLAYLIST:Second \n") << false
        << strings("1|n@3|Nine@2|9@2", "name Second@4", utf8Lf(4));
    QTest::newRow("lengths and titles the list reads otherwise")
        << QByteArray(
               "#EXTINF:abc,Word\nw\n#EXTINF:12\nno-title.mp3\n#EXTINF:,\nbare\n"
               "#EXTINF:3.5,Half\nh\n")
        << false
        << strings("1|w@2|Word@1|abc@1", "2|no-title.mp3@4|no-title.mp3@4|12@3",
                   "3|bare@6|bare@6|-", "4|h@8|Half@7|3.5@7", "2|1|Длительность не число|abc",
                   "4|2|Нет названия|", "6|3|Нет названия|", "name -", utf8Lf(8));
    QTest::newRow("empty") << QByteArray() << false
                           << strings("name -", "utf8 lf 0 crlf 0 cr 0 lines 0");
}

void TestM3uReader::cases() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, m3u8);
    QFETCH(QStringList, expected);
    const M3uText text = m3u8 ? M3uText::Utf8 : M3uText::ByContent;
    // The reading in one pass comes first, so a wrong rule shows up here and a fault at the seams
    // in the loop below.
    const PlaylistEntries whole = readM3u(bytes, text);
    QCOMPARE(describe(whole), expected);
    // Chunk edges at every byte count: the #EXTINF, its path, the line ends
    // and the findings all land in other chunks.
    for (std::int64_t chunk = 1; chunk <= 9; ++chunk)
        QCOMPARE(describe(readM3u(bytes, text, inChunks(chunk))), expected);
    // Entry i is the list's track i + 1.
    QCOMPARE(static_cast<std::size_t>(whole.join.trackCount()), whole.entries.size());
    // Holds for entries without #EXTINF too, since a file name used as a title is also a track.
    for (std::size_t i = 0; i < whole.entries.size(); ++i)
        QCOMPARE(whole.join.trackOfEntry(whole, i), static_cast<std::int32_t>(i + 1));
    // An index just past the end must give 0, not another entry's track.
    QCOMPARE(whole.join.trackOfEntry(whole, whole.entries.size()), 0);
}

// The check runs on these entries as on a PLS file's and names the path's line.
void TestM3uReader::checkedAtPathLines() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty file is enough, as this test needs the path to exist, not to play.
    QFile present(dir.filePath(QStringLiteral("here.mp3")));
    QVERIFY(present.open(QIODevice::WriteOnly));
    present.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const PlaylistEntries read = readM3u(
        "#EXTM3U\r\n#EXTINF:1,Here\r\nhere.mp3\r\n#EXTINF:2,Gone\r\ngone.mp3\r\nfolder\r\n"
        "C:\\Music\\x.mp3\r\n#EXTINF:3,Again\r\n./here.mp3\r\n#EXTINF:4,Orphan\r\n",
        M3uText::ByContent);
    const std::optional<CheckResult> result = checkPlaylist(read, dir.path());
    QVERIFY(result);
    QStringList found;
    for (const Finding& f : result->findings)
        found << QStringLiteral("%1|%2|%3").arg(f.line).arg(f.entry).arg(findingText(f.kind));
    // here.mp3 exists and gives no finding. ./here.mp3 resolves to the same file, so entry 5 is
    // reported as a repeat even though its text differs.
    QCOMPARE(found,
             (strings("5|2|Файл не найден", "6|3|Папка вместо файла", "7|4|Путь другой системы",
                      "9|5|Повтор записи", "10|0|#EXTINF без пути")));
    const QStringList summary = summaryLines(*result);
    QVERIFY(summary.contains(QStringLiteral("Кодировка: UTF-8")));
    QVERIFY(summary.contains(QStringLiteral("Концы строк: CR LF")));
    // The #EXTINF without a path is a finding but not an entry, so the count stays at 5.
    QCOMPARE(summary.first(), QStringLiteral("Записей: 5"));
}

// .m3u8 in any letter case is UTF-8 whatever its bytes; .m3u follows them.
void TestM3uReader::filesByExtension() {
    const QString fixtures = QStringLiteral(KORVELIN_FIXTURES);
    // readM3uFile chooses the encoding from the file's name, which the samples above had to pass
    // by hand.
    const EntriesLoad cp1251 = readM3uFile(fixtures + QStringLiteral("/cyrillic_cp1251.m3u"));
    QVERIFY(cp1251.entries);
    QCOMPARE(describe(*cp1251.entries),
             (strings(QStringLiteral("1|Музыка/Кино/01 Группа крови.mp3@3|Кино - Группа "
                                     "крови@2|245@2"),
                      "2|http://radio.example/stream@5|Радио@4|-1@4", "name -",
                      "cp1251 lf 0 crlf 5 cr 0 lines 5")));

    const EntriesLoad bom = readM3uFile(fixtures + QStringLiteral("/bom_crlf.m3u8"));
    QVERIFY(bom.entries);
    QCOMPARE(describe(*bom.entries),
             (strings(QStringLiteral("1|/music/Аквариум/Город золотой.flac@5|Аквариум - Город "
                                     "золотой@3|187@3"),
                      QStringLiteral("2|relative/без названия.ogg@8|без названия.ogg@8|-"),
                      QStringLiteral("name Дорога@2"), "utf8 lf 0 crlf 8 cr 0 lines 8")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString upper = dir.filePath(QStringLiteral("LIST.M3U8"));
    // The same bytes under another name: whatever changes in the result comes from the extension
    // alone.
    QVERIFY(QFile::copy(fixtures + QStringLiteral("/cyrillic_cp1251.m3u"), upper));
    const EntriesLoad asUtf8 = readM3uFile(upper);
    QVERIFY(asUtf8.entries);
    QCOMPARE(asUtf8.entries->encoding, playlist::TextEncoding::Utf8);
    QVERIFY(asUtf8.entries->text(asUtf8.entries->entries[0].title).contains(QChar(0xFFFD)));

    // A file that cannot be opened gives no entries and an error with its name in it.
    const EntriesLoad missing = readM3uFile(dir.filePath(QStringLiteral("none.m3u")));
    QVERIFY(!missing.entries);
    QVERIFY(missing.error.contains(QStringLiteral("none.m3u")));
}

// What Korvelin writes as M3U8 from a PLS file's entries reads back as those
// entries: paths, titles with commas and marks, lengths as the list counts them.
void TestM3uReader::readsWhatTheWriterWrites() {
    // The samples are picked to upset M3U: a comma in a path, a # after a slash, a title that
    // starts with a comma, and one that looks like a tag.
    const PlaylistEntries pls = readEntries(
        QByteArrayView("[playlist]\nFile1=/music/a, b.mp3\nTitle1=Один, два, три\nLength1=245\n"
                       "File2=http://radio.example/live?x=1\nTitle2=Поток \"#1\"\nLength2=-1\n"
                       "File3=sub/#c.ogg\nTitle3=,starts with a comma\nLength3=2.5\nFile4=d.mp3\n"
                       "Title4=#EXTINF:9,inside\n"));
    const QString folder = QStringLiteral("/lists");
    // One folder is passed for both arguments, so the relative paths sub/#c.ogg and d.mp3 have to
    // come back as they were.
    const QByteArray written = exportEntries(pls, m3u(), folder, folder);
    const PlaylistEntries back = readM3u(written, M3uText::Utf8);
    // The two files put their titles and paths on different lines, so the entries are compared as
    // the list shows them, not through describe.
    QCOMPARE(entriesAsListed(back), entriesAsListed(pls));
    // Entry 4 has no length, and what is written in its place must not read back as a length that
    // is no number.
    QVERIFY(back.findings.empty());
}

QTEST_GUILESS_MAIN(TestM3uReader)
#include "test_m3u_reader.moc"
