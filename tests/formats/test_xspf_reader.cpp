// Tests src/formats/xspf_reader: XSPF bytes to entries, the refusals with
// their lines, the locations, and the check on what it reads.

#include "entries/playlist_check.h"
#include "entries/playlist_export.h"
#include "entries/track_entry_join.h"
#include "entries_text.h"
#include "formats/xspf.h"
#include "formats/xspf_reader.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::formats;
using namespace korvelin::testing;

namespace {

QByteArray xspf(const char* tracks, const char* head = "") {
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n") +
           head + "<trackList>\n" + tracks + "</trackList>\n</playlist>\n";
}

// A minimum of 0 bytes lets documents of a few hundred bytes be split among the threads too.
XspfOptions onThreads() {
    XspfOptions options;
    options.threads = 3;
    options.minBytes = 0;
    return options;
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// for the slot of the same name, so the two must be renamed together.
class TestXspfReader : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cases_data();
    void cases();
    void refused_data();
    void refused();
    void locations_data();
    void locations();
    void fixtureChecked();
    void readsWhatTheWriterWrites();
    void tracksOnOneLine();
};

// An expected entry reads number|location@line|title@line|seconds@line, with - for a value that is
// absent. Findings follow as line|entry|text|value, and the playlist's name comes last.
void TestXspfReader::cases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("default namespace, all fields")
        << xspf(
               "<track>\n<location>file:///m/a%20b.mp3</location>\n<title>A B</title>\n"
               "<duration>245000</duration>\n</track>\n",
               "<title>Mine</title>\n")
        << strings("1|/m/a b.mp3@6|A B@7|245@8", "name Mine@3");
    // Elements are matched by namespace and local name, not by prefix. Without a title element the
    // title comes from the location, and takes its line as well.
    QTest::newRow("a prefix, no namespace at all")
        << QByteArray(
               "<p:playlist xmlns:p=\"http://xspf.org/ns/0/\"><p:trackList><p:track>"
               "<p:location>x.ogg</p:location></p:track></p:trackList></p:playlist>")
        << strings("1|x.ogg@1|x.ogg@1|-", "name -");
    // A playlist with no namespace is accepted; one with a foreign namespace is among the refusals
    // below.
    QTest::newRow("no namespace declared")
        << QByteArray(
               "<playlist><trackList><track><location>y.ogg</location></track>"
               "</trackList></playlist>")
        << strings("1|y.ogg@1|y.ogg@1|-", "name -");
    // The track nested in the extension must not become a second entry, and the foreign title must
    // not count, so the title falls back to the last part of the address, "a".
    QTest::newRow("several locations: the first; other namespaces ignored")
        << xspf(
               "<track><location>http://one.example/a</location>"
               "<location>http://two.example/a</location>"
               "<o:title xmlns:o=\"urn:other\">Not this</o:title>"
               "<extension application=\"urn:x\"><track><location>no</location></track>"
               "</extension></track>\n")
        << strings("1|http://one.example/a@4|a@4|-", "name -");
    QTest::newRow("missing fields")
        << xspf(
               "<track>\n<title>Only a title</title>\n</track>\n<track/>\n"
               "<track><location>z.mp3</location><title></title></track>\n")
        << strings("1|-|Only a title@5|-", "2|-|@7|-", "3|z.mp3@8|z.mp3@8|-",
                   "4|1|Нет адреса записи|", "7|2|Нет адреса записи|", "8|3|Нет названия|",
                   "name -");
    // The title is made of a CDATA section and ordinary text with entities; both pieces must be
    // joined into one value.
    QTest::newRow("entities and CDATA")
        << xspf(
               "<track><location>/a&amp;b/&#x41A;.mp3</location>"
               "<title><![CDATA[<Rock> & roll]]> &lt;live&gt;</title></track>\n")
        << strings(QStringLiteral("1|/a&b/К.mp3@4|<Rock> & roll <live>@4|-"), "name -");
    // 2500 ms lies halfway and goes to the even 2, 3500 ms to the even 4. Spaces around 999 are
    // dropped before it rounds to 1. A value that is no number is kept as written and reported.
    QTest::newRow("durations: rounding half to even, not a number, fractions")
        << xspf(
               "<track><location>a</location><duration>2500</duration></track>\n"
               "<track><location>b</location><duration>3500</duration></track>\n"
               "<track><location>c</location><duration>long</duration></track>\n"
               "<track><location>d</location><duration> 999 </duration></track>\n")
        << strings("1|a@4|a@4|2@4", "2|b@5|b@5|4@5", "3|c@6|c@6|long@6", "4|d@7|d@7|1@7",
                   "6|3|Длительность не число|long", "name -");
    QTest::newRow("track end tags in a comment, CDATA and a title of another namespace")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<s:playlist xmlns:s=\"http://xspf.org/ns/0/\" "
               "xmlns:o=\"urn:o\">\n<s:title>T</s:title><s:trackList>\n"
               "<s:track><s:location>a</s:location></s:track>\n"
               "<!-- <s:track><s:location>no</s:location></s:track> -->\n"
               "<s:track><s:location>b</s:location><s:title><![CDATA[x</s:track>y]]>"
               "</s:title></s:track>\r\n"
               "<s:track><?pi </s:track> ?><o:title>no</o:title><s:location>c</s:location>"
               "</s:track>\n"
               "</s:trackList><s:title>U</s:title></s:playlist>\n")
        << strings("1|a@4|a@4|-", "2|b@6|x</s:track>y@6|-", "3|c@7|c@7|-", "name U@8");
    // An empty track list is a valid playlist, not a refusal.
    QTest::newRow("no tracks") << xspf("") << strings("name -");
}

void TestXspfReader::cases() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    PlaylistEntries read;
    // An empty string means the document was accepted; otherwise the result is the reason for the
    // refusal.
    QCOMPARE(readXspf(bytes, read, {1}), QString());
    QCOMPARE(entriesText(read), expected);
    // Cut after every track end tag, on threads, it reads alike.
    QCOMPARE(readXspf(bytes, read, onThreads()), QString());
    // The same object was filled twice, so this also requires a reading to replace the earlier
    // entries rather than add to them.
    QCOMPARE(entriesText(read), expected);
}

void TestXspfReader::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an unclosed tag")
        << QByteArray(
               "<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n<track>\n"
               "<title>x</titel>\n</track>\n</trackList>\n</playlist>\n")
        << QStringLiteral("в строке 4 нарушена разметка XML");
    QTest::newRow("cut off")
        << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n<track>\n")
        << QStringLiteral("в строке 4 нарушена разметка XML");
    // XML itself predefines only amp, lt, gt, apos and quot, so nbsp without a declaration is a
    // markup error. The root has no namespace, which is accepted, so the entity alone causes the
    // refusal.
    QTest::newRow("an unknown entity")
        << QByteArray("<playlist>\n\n<title>&nbsp;</title></playlist>")
        << QStringLiteral("в строке 3 нарушена разметка XML");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("в строке 1 нарушена разметка XML");
    QTest::newRow("not XML") << QByteArray("#EXTM3U\nsong.mp3\n")
                             << QStringLiteral("в строке 1 нарушена разметка XML");
    // Well-formed XML gets a different reason, which names the root element found and its line.
    QTest::newRow("other XML")
        << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>")
        << QStringLiteral("это не список XSPF: в строке 2 элемент «html» вместо «playlist»");
    QTest::newRow("a playlist of another namespace")
        << QByteArray("<playlist xmlns=\"urn:other\"/>")
        << QStringLiteral(
               "это не список XSPF: в строке 1 элемент «playlist» из пространства имён "
               "«urn:other»");
    // XML allows one root element, so the second one breaks the markup even though each is sound
    // alone.
    QTest::newRow("text after the root") << QByteArray("<playlist/>\n<playlist/>")
                                         << QStringLiteral("в строке 2 нарушена разметка XML");
}

void TestXspfReader::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    PlaylistEntries read;
    QCOMPARE(readXspf(bytes, read, {1}), reason);
    // On threads the reason must be identical, so a line is still counted from the start of the
    // document and not from the start of a piece.
    QCOMPARE(readXspf(bytes, read, onThreads()), reason);
}

void TestXspfReader::locations_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("path");
    QTest::newRow("file:///") << "file:///home/u/a%20b.mp3"
                              << "/home/u/a b.mp3";
    QTest::newRow("localhost") << "file://localhost/x/y.ogg"
                               << "/x/y.ogg";
    // A host other than localhost is kept as the start of a //server/share path.
    QTest::newRow("another host") << "file://server/share/y.ogg"
                                  << "//server/share/y.ogg";
    // The slash before the drive letter belongs to the URL and is dropped.
    QTest::newRow("a drive") << "file:///C:/Music/x.mp3"
                             << "C:/Music/x.mp3";
    // Escapes are decoded as UTF-8: the bytes D0 9A are one letter, К.
    QTest::newRow("relative, escaped") << "Music/%D0%9A.mp3" << QStringLiteral("Music/К.mp3");
    QTest::newRow("an address stays") << "http://h.example/a%20b"
                                      << "http://h.example/a%20b";
    QTest::newRow("not UTF-8 stays for the check") << "file:///m/%E9.mp3"
                                                   << "file:///m/%E9.mp3";
    // The "C:" must not be taken for a URL scheme.
    QTest::newRow("a drive as written") << "C:\\Music\\x.mp3"
                                        << "C:\\Music\\x.mp3";
}

void TestXspfReader::locations() {
    QFETCH(QString, written);
    QFETCH(QString, path);
    QCOMPARE(locationPath(written), path);
}

// A file by hand as a player's exporter writes it; the check names the
// <location>'s line, or the <track>'s without one.
void TestXspfReader::fixtureChecked() {
    const EntriesLoad load =
        readXspfFile(QStringLiteral(KORVELIN_FIXTURES) + QStringLiteral("/namespaced.xspf"));
    // The entries are dereferenced below, so a failed load has to stop the test here, with its
    // error shown.
    QVERIFY2(load.entries, qPrintable(load.error));
    QCOMPARE(
        entriesText(*load.entries),
        (strings(QStringLiteral("1|/music/Кино/Song 1.mp3@6|Кино <live>@8|246@9"),
                 QStringLiteral("2|-|Без адреса@15|-"), QStringLiteral("14|2|Нет адреса записи|"),
                 QStringLiteral("name Вечер & ночь@3"))));
    const std::optional<CheckResult> result = checkPlaylist(*load.entries, QStringLiteral("/"));
    QVERIFY(result);
    QStringList found;
    for (const Finding& f : result->findings)
        found << QStringLiteral("%1|%2|%3").arg(f.line).arg(f.entry).arg(findingText(f.kind));
    // The first finding holds only where /music/Кино/Song 1.mp3 does not exist on the machine
    // running the test.
    QCOMPARE(found, (strings("6|1|Файл не найден", "14|2|Нет адреса записи")));
    // Ties the test to the fixture's bytes: a checkout that turns its line ends into CR LF fails
    // here.
    QVERIFY(summaryLines(*result).contains(QStringLiteral("Концы строк: LF")));

    // Text that is not XML fails on its first line, and the error for a file names that file as
    // well.
    const EntriesLoad broken =
        readXspfFile(QStringLiteral(KORVELIN_FIXTURES) + QStringLiteral("/cyrillic_cp1251.m3u"));
    QVERIFY(!broken.entries);
    QVERIFY(broken.error.contains(QStringLiteral("cyrillic_cp1251.m3u")));
    QVERIFY(broken.error.contains(QStringLiteral("в строке 1")));
}

// What Korvelin writes as XSPF from a PLS file's entries reads back as those
// entries; the lengths in whole seconds, as the list counts them.
void TestXspfReader::readsWhatTheWriterWrites() {
    // The values are those that markup or URLs could damage: &, <, >, the CDATA end ]]>, a bare %,
    // outer spaces, a length of -1 and a fractional length.
    const PlaylistEntries pls = readEntries(QByteArrayView(
        "[playlist]\nFile1=/music/Кино/a & b <1>.mp3\nTitle1=Rock & roll <live> ]]>\n"
        "Length1=245\nFile2=http://radio.example/live?x=1&y=2\nTitle2=Поток\nLength2=-1\n"
        "File3=/m/100%.ogg\nTitle3=  spaced  \nLength3=3.5\n"));
    const QString folder = QStringLiteral("/lists");
    // The call without arguments cannot mean the helper above, which requires tracks; it picks the
    // function of the same name from the included headers. A default for tracks would make the
    // call ambiguous.
    const QByteArray written = exportEntries(pls, xspf(), folder, folder);
    PlaylistEntries back;
    QCOMPARE(readXspf(written, back), QString());
    // The length 3.5 cannot survive a reader that gives whole seconds, so the PLS side is listed
    // with the flag set before comparing.
    QCOMPARE(entriesAsListed(back), entriesAsListed(pls, true));
    QVERIFY(back.findings.empty());
}

// A file written on one line: the report still names each finding's own row.
void TestXspfReader::tracksOnOneLine() {
    PlaylistEntries read;
    QCOMPARE(readXspf("<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track/>"
                      "<track><location>a</location></track><track/></trackList></playlist>",
                      read),
             QString());
    FindingList findings;
    for (const Finding& f : read.findings)
        findings.push_back(f);
    const std::vector<std::int32_t> tracks = numberInList(findings, read);
    // A mismatch leaves the test function at once, so the indexing below stays within the vector.
    QCOMPARE(tracks.size(), std::size_t{2});
    QCOMPARE(tracks[0], 1);
    QCOMPARE(tracks[1], 3);
    QCOMPARE(listTrackOfEntry(read, 2), 2);
}

// Supplies a main without a GUI application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestXspfReader)
#include "test_xspf_reader.moc"
