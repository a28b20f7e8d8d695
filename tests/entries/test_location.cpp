// Tests src/entries/location: where an entry's file is, ".." as the kernel
// takes it, and cleaned paths.

#include "entries/location.h"
#include "playlist/file_names.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvelin::entries;

// Checks how a written entry becomes a kind, a path and a relative flag, and how paths are cleaned
// and made relative to a folder. The locate table uses folders that are not there, so its results
// come from the text alone; the tests of up steps build real folders and links and compare the
// result with what stat finds. locate works on QString and locateUtf8 on bytes, and the two are
// checked against each other. Temporary folders are made inside each test, so the tests share no
// state.
Q_DECLARE_METATYPE(korvelin::entries::LocationKind)

class TestLocation : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void locate_data();
    void locate();
    void upStepsAsTheKernelTakes_data();
    void upStepsAsTheKernelTakes();
    void upFromAFolderNotToSearch();
    void folderOfAFile();
    void cleanedPath_data();
    void cleanedPath();
    void bytesKeptAsDecoded();
    void longPaths();
    void relativeFromBytes_data();
    void relativeFromBytes();
};

// For a Local entry the path is what will be looked up on disk. For Address and OtherSystem it is
// the text exactly as written, and relative is false.
void TestLocation::locate_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<LocationKind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("relative");
    const auto local = LocationKind::Local;
    const auto address = LocationKind::Address;
    const auto other = LocationKind::OtherSystem;
    // The playlist's folder is /music/rock, which does not exist: ".." cannot
    // go up through it, nor through /srv/x or /a.
    QTest::newRow("relative") << QStringLiteral("a.mp3") << local
                              << QStringLiteral("/music/rock/a.mp3") << true;
    // Backslashes in a local entry count as separators, so a list written on Windows still finds
    // its files here.
    QTest::newRow("backslashes") << QStringLiteral("sub\\Кино\\a.mp3") << local
                                 << QStringLiteral("/music/rock/sub/Кино/a.mp3") << true;
    // A "." step goes without asking the disk, as it changes nothing. The ".." steps stay, because
    // x is missing and dropping them could turn a path that fails into one that works.
    QTest::newRow("up and here") << QStringLiteral("./x/../../pop/./a.mp3") << local
                                 << QStringLiteral("/music/rock/x/../../pop/a.mp3") << true;
    QTest::newRow("up from a missing folder")
        << QStringLiteral("../../../../a.mp3") << local
        << QStringLiteral("/music/rock/../../../../a.mp3") << true;
    // Runs of slashes become one, but a final one is kept: it says that the entry must be a
    // folder.
    QTest::newRow("repeated slashes, a folder's end kept")
        << QStringLiteral("a//b///") << local << QStringLiteral("/music/rock/a/b/") << true;
    // A last "." also asks for a folder, so it leaves the slash behind.
    QTest::newRow("here at the end")
        << QStringLiteral("a/.") << local << QStringLiteral("/music/rock/a/") << true;
    QTest::newRow("absolute") << QStringLiteral("/srv/./x/../a.mp3") << local
                              << QStringLiteral("/srv/x/../a.mp3") << false;
    // The root is its own parent, so steps up from it can be dropped without changing the file.
    QTest::newRow("above the root")
        << QStringLiteral("/../../a.mp3") << local << QStringLiteral("/a.mp3") << false;
    QTest::newRow("absolute with a backslash")
        << QStringLiteral("\\srv\\a.mp3") << local << QStringLiteral("/srv/a.mp3") << false;
    // Blanks can be part of a file name, so they are not trimmed.
    QTest::newRow("blanks kept") << QStringLiteral(" a.mp3 ") << local
                                 << QStringLiteral("/music/rock/ a.mp3 ") << true;
    // A single letter and a colon is a drive even without a slash after it, so the text is not
    // joined to the folder.
    QTest::newRow("drive-relative")
        << QStringLiteral("c:rel.mp3") << other << QStringLiteral("c:rel.mp3") << false;
    QTest::newRow("drive alone") << QStringLiteral("D:") << other << QStringLiteral("D:") << false;
    // Drives win over schemes: one letter before the colon is never read as an address, even with
    // "//" after it.
    QTest::newRow("one-letter scheme is a drive")
        << QStringLiteral("x://y") << other << QStringLiteral("x://y") << false;
    // A word and a colon without "//" is a file name unless the word is one of the known schemes
    // in the second list of addresses below.
    QTest::newRow("colon in a name") << QStringLiteral("live:1.mp3") << local
                                     << QStringLiteral("/music/rock/live:1.mp3") << true;
    // A scheme cannot begin with a digit, so this is a relative name, and its doubled slash is
    // then reduced like in any path.
    QTest::newRow("scheme after a digit")
        << QStringLiteral("1http://x") << local << QStringLiteral("/music/rock/1http:/x") << true;
    // An empty entry gives the folder itself, with no slash added.
    QTest::newRow("empty") << QString() << local << QStringLiteral("/music/rock") << true;

    // A file URL becomes a plain path with its escapes decoded: %20 is a blank and %2B a plus
    // sign.
    QTest::newRow("file URL") << QStringLiteral("file:///home/u/a%20b%2B.mp3") << local
                              << QStringLiteral("/home/u/a b+.mp3") << false;
    QTest::newRow("file URL, Cyrillic escaped")
        << QStringLiteral("file:///m/%D0%9A%D0%B8%D0%BD%D0%BE.mp3") << local
        << QStringLiteral("/m/Кино.mp3") << false;
    QTest::newRow("file URL, localhost, any case") << QStringLiteral("FILE://LocalHost/a/./b.mp3")
                                                   << local << QStringLiteral("/a/b.mp3") << false;
    // An escape without two hex digits stays as written, so nothing of the name is lost.
    QTest::newRow("file URL, broken escapes")
        << QStringLiteral("file:///x/%zz%4%") << local << QStringLiteral("/x/%zz%4%") << false;
    // Escaped dots and slashes count like plain ones once decoded, so this holds a real step up,
    // kept as the folder before it is missing.
    QTest::newRow("file URL, escaped slash and dots")
        << QStringLiteral("file:///x/%2E%2E%2Fy") << local << QStringLiteral("/x/../y") << false;
    QTest::newRow("file URL, nothing after")
        << QStringLiteral("file://") << local << QStringLiteral("/") << false;
    // A drive inside a file URL makes it a path of another system, and the URL is left whole, not
    // cut down to C:/Music/a.mp3.
    QTest::newRow("file URL of a drive") << QStringLiteral("file:///C:/Music/a.mp3") << other
                                         << QStringLiteral("file:///C:/Music/a.mp3") << false;
    QTest::newRow("file URL of another host")
        << QStringLiteral("file://server/share/a.mp3") << other
        << QStringLiteral("file://server/share/a.mp3") << false;

    // Addresses come back untouched: the broken %zz is not decoded and the query stays. Each URL
    // is also its row's name, so a failure shows which one it was.
    for (const char* url :
         {"http://radio.example/live", "HTTPS://x.example/a.mp3?x=1#y", "mms://m.example/s",
          "rtsp://r.example:554/s", "icy://i.example/", "svn+ssh://h/x", "ftp://f.example/a%zz"})
        QTest::newRow(url) << QString::fromLatin1(url) << address << QString::fromLatin1(url)
                           << false;

    // Schemes that take no "//"; a colon after another word is part of a name.
    for (const char* url :
         {"javascript:alert(1)", "JavaScript:%0Aalert(1)", "data:audio/mpeg;base64,AAAA",
          "mailto:a@example.org", "about:blank", "urn:isbn:0451450523", "tel:+7-495-000-00-00"})
        QTest::newRow(url) << QString::fromLatin1(url) << address << QString::fromLatin1(url)
                           << false;
    // The whole word before the colon has to match, so "datafile" is not taken for "data".
    QTest::newRow("word like a scheme") << QStringLiteral("datafile:1.mp3") << local
                                        << QStringLiteral("/music/rock/datafile:1.mp3") << true;
    // Unlike in a local entry, the backslashes stay, since the text is shown and not looked up.
    QTest::newRow("drive, backslash") << QStringLiteral("C:\\Music\\a.mp3") << other
                                      << QStringLiteral("C:\\Music\\a.mp3") << false;
    QTest::newRow("drive, slash") << QStringLiteral("d:/a.mp3") << other
                                  << QStringLiteral("d:/a.mp3") << false;
    QTest::newRow("server share") << QStringLiteral("\\\\nas\\music\\a.mp3") << other
                                  << QStringLiteral("\\\\nas\\music\\a.mp3") << false;
}

void TestLocation::locate() {
    QFETCH(QString, written);
    QFETCH(LocationKind, kind);
    QFETCH(QString, path);
    QFETCH(bool, relative);
    // The full name is needed: inside this class a bare locate would find the test slot, which
    // takes no arguments.
    const Location l = korvelin::entries::locate(written, QStringLiteral("/music/rock"));
    QCOMPARE(l.kind, kind);
    QCOMPARE(l.path, path);
    QCOMPARE(l.relative, relative);
}

// In the rows that are not found, the path has to keep its ".." steps, so that opening it fails
// just as the written path would.
void TestLocation::upStepsAsTheKernelTakes_data() {
    // %T is a temporary folder; the playlist is in %T/pl, where x.mp3, sub/,
    // lists-link -> %T/real/lists, file-link -> x.mp3 and loop -> loop are;
    // %T/real/media/a.mp3 is there, %T/pl/media is not.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    // Cancelling the text "lists-link/.." would give %T/pl/media/a.mp3, which is not there. The
    // kernel follows the link first and goes up from real/lists to real.
    QTest::newRow("up from a link's target") << QStringLiteral("lists-link/../media/a.mp3")
                                             << QStringLiteral("%T/real/media/a.mp3") << true;
    QTest::newRow("up from a link, backslashes") << QStringLiteral("lists-link\\..\\media\\a.mp3")
                                                 << QStringLiteral("%T/real/media/a.mp3") << true;
    QTest::newRow("up from a folder")
        << QStringLiteral("sub/./../x.mp3") << QStringLiteral("%T/pl/x.mp3") << true;
    // From real/lists two steps up lead to %T, and from there down again to pl/x.mp3.
    QTest::newRow("up twice through a link")
        << QStringLiteral("lists-link/../../pl/x.mp3") << QStringLiteral("%T/pl/x.mp3") << true;
    QTest::newRow("up from nothing")
        << QStringLiteral("missing/../x.mp3") << QStringLiteral("%T/pl/missing/../x.mp3") << false;
    // The kernel goes up only from folders. Cancelling the steps as text would find x.mp3 and
    // report a file that the written path does not reach.
    QTest::newRow("up from a file")
        << QStringLiteral("x.mp3/../x.mp3") << QStringLiteral("%T/pl/x.mp3/../x.mp3") << false;
    QTest::newRow("up from a link to a file")
        << QStringLiteral("file-link/../x.mp3") << QStringLiteral("%T/pl/file-link/../x.mp3")
        << false;
    QTest::newRow("up from a loop of links")
        << QStringLiteral("loop/../x.mp3") << QStringLiteral("%T/pl/loop/../x.mp3") << false;
    // The slash at the end demands a folder, so the lookup of a plain file fails; without the
    // slash it would succeed.
    QTest::newRow("a file as a folder")
        << QStringLiteral("x.mp3/") << QStringLiteral("%T/pl/x.mp3/") << false;
    QTest::newRow("a folder as a folder")
        << QStringLiteral("sub/.") << QStringLiteral("%T/pl/sub/") << true;
    QTest::newRow("file URL up from a link")
        << QStringLiteral("file://%T/pl/lists-link/../media/a.mp3")
        << QStringLiteral("%T/real/media/a.mp3") << true;
    QTest::newRow("absolute, up from a link") << QStringLiteral("%T/pl/lists-link/../media/a.mp3")
                                              << QStringLiteral("%T/real/media/a.mp3") << true;
}

void TestLocation::upStepsAsTheKernelTakes() {
    QFETCH(QString, written);
    QFETCH(QString, path);
    QFETCH(bool, found);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder as the kernel has it, so that the paths compare as text.
    const QString t = QFileInfo(dir.path()).canonicalFilePath();
    const QDir root(t);
    QVERIFY(root.mkpath(QStringLiteral("pl/sub")) && root.mkpath(QStringLiteral("real/lists")) &&
            root.mkpath(QStringLiteral("real/media")));
    // Empty files are enough, as only their presence and identity are compared.
    for (const char* file : {"pl/x.mp3", "real/media/a.mp3"}) {
        QFile f(root.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(t + QStringLiteral("/real/lists"), t + QStringLiteral("/pl/lists-link")));
    // A relative target is read from the folder that holds the link, so this one points to
    // pl/x.mp3 and the next one to itself.
    QVERIFY(QFile::link(QStringLiteral("x.mp3"), t + QStringLiteral("/pl/file-link")));
    QVERIFY(QFile::link(QStringLiteral("loop"), t + QStringLiteral("/pl/loop")));
    // The rows are made before the folder exists, so its name is put in here.
    written.replace(QStringLiteral("%T"), t);
    path.replace(QStringLiteral("%T"), t);

    const QString folder = t + QStringLiteral("/pl");
    const Location l = korvelin::entries::locate(written, folder);
    QCOMPARE(l.path, path);
    // stat finds there what it finds at the path as written.
    QString asWritten = written;
    asWritten.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (asWritten.startsWith(QStringLiteral("file://")))
        asWritten.remove(0, 7);
    else if (!asWritten.startsWith(QLatin1Char('/')))
        asWritten = folder + QLatin1Char('/') + asWritten;
    struct stat there {};
    struct stat atWritten {};
    const bool foundThere = ::stat(QFile::encodeName(l.path).constData(), &there) == 0;
    QCOMPARE(foundThere, found);
    // Both lookups must agree with the row, so cleaning neither hides a file nor makes one appear.
    QCOMPARE(::stat(QFile::encodeName(asWritten).constData(), &atWritten) == 0, found);
    // Equal inode numbers show that both paths lead to the same file; everything lies under one
    // temporary folder. After a failed stat there is no number to compare.
    if (found)
        QCOMPARE(there.st_ino, atWritten.st_ino);
    // One step remembered for the next entry changes nothing, for this path
    // or for another one that starts alike.
    UpStepMemo memo;
    QByteArray bytes;
    bool relative = false;
    // The second call repeats the first, when the memo may already hold the step; the third asks
    // for a file that is not there. bytes is reused, so each call must replace what the last one
    // left.
    for (const QString& w : {written, written, QStringLiteral("lists-link/../media/b.mp3")}) {
        locateUtf8(w.toUtf8(), folder.toUtf8(), bytes, relative, &memo);
        QCOMPARE(QFile::decodeName(bytes), korvelin::entries::locate(w, folder).path);
    }
}

void TestLocation::upFromAFolderNotToSearch() {
    // Root passes the permission check, so the case cannot be set up for it.
    if (::geteuid() == 0)
        QSKIP("root may search any folder");
    const QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir(dir.path()).mkdir(QStringLiteral("closed")));
    const QString closed = dir.filePath(QStringLiteral("closed"));
    // Without the execute bit the folder may be listed but not passed through, so the kernel
    // refuses "closed/..", and the path must keep it.
    QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0600) == 0);
    QCOMPARE(korvelin::entries::locate(QStringLiteral("closed/../x.mp3"), dir.path()).path,
             closed + QStringLiteral("/../x.mp3"));
    // Opens the folder again before QTemporaryDir removes the tree.
    QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0700) == 0);
}

void TestLocation::folderOfAFile() {
    // %T/link -> %T/real/lists; %T/link/../x.pls is %T/real/x.pls to the kernel.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString t = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(t).mkpath(QStringLiteral("real/lists")));
    QVERIFY(QFile::link(t + QStringLiteral("/real/lists"), t + QStringLiteral("/link")));
    // Going up as text would give %T, the folder that holds the link, and entries would then be
    // looked for in the wrong place.
    QCOMPARE(folderOf(t + QStringLiteral("/link/../x.pls")), t + QStringLiteral("/real"));
    // With no step up after it, the link stays in the path by its own name and is not resolved.
    QCOMPARE(folderOf(t + QStringLiteral("/link/x.pls")), t + QStringLiteral("/link"));
    QCOMPARE(folderOf(QStringLiteral("/x.pls")), QStringLiteral("/"));
    // A backslash is part of a name here, and a relative path starts at the
    // working folder.
    QCOMPARE(folderOf(t + QStringLiteral("/a\\b/x.pls")), t + QStringLiteral("/a\\b"));
    QCOMPARE(folderOf(QStringLiteral("x.pls")), QDir::currentPath());
}

// cleanedPath works on the text alone: ".." takes back the step before it whether or not that
// exists, unlike in locate.
void TestLocation::cleanedPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("here") << QStringLiteral("a/./b") << QStringLiteral("a/b");
    QTest::newRow("up") << QStringLiteral("x/../b") << QStringLiteral("b");
    QTest::newRow("up, nothing to take back")
        << QStringLiteral("../../b") << QStringLiteral("../../b");
    // The first ".." cancels a, the second has nothing left to cancel and stays, and the third
    // cancels b, which leaves ../c.
    QTest::newRow("up after up") << QStringLiteral("a/../../b/../c") << QStringLiteral("../c");
    // A path whose steps all cancel becomes ".", while an empty path stays empty, as the last row
    // shows.
    QTest::newRow("to nothing") << QStringLiteral("a/..") << QStringLiteral(".");
    QTest::newRow("above the root") << QStringLiteral("/a/b/../../..") << QStringLiteral("/");
    // The slash at the end is dropped here, where locate would keep it.
    QTest::newRow("slashes") << QStringLiteral("//a///b/") << QStringLiteral("/a/b");
    // As a separator the backslash would leave a/c; as part of a name, the whole step "a\b" is
    // cancelled.
    QTest::newRow("backslash is a name here") << QStringLiteral("a\\b/../c") << QStringLiteral("c");
    QTest::newRow("dots in names")
        << QStringLiteral("a/.../..b/b..") << QStringLiteral("a/.../..b/b..");
    QTest::newRow("empty") << QString() << QString();
}

void TestLocation::cleanedPath() {
    QFETCH(QString, path);
    QFETCH(QString, cleaned);
    QCOMPARE(korvelin::entries::cleanedPath(path), cleaned);
}

void TestLocation::bytesKeptAsDecoded() {
    // Bytes that are no UTF-8, and a NUL, reach the check as escaped, with no
    // replacement characters.
    QByteArray path;
    // Starts as true, so the false expected below has to come from the call.
    bool relative = true;
    QCOMPARE(locateUtf8("file:///a%FF%00b", "/m", path, relative), LocationKind::Local);
    // The length is given because the array holds a NUL, at which a plain literal would end.
    QCOMPARE(path, QByteArray("/a\xFF\0b", 5));
    QVERIFY(!relative);
    // The folder's own backslashes are part of its name.
    QCOMPARE(locateUtf8("x\\y", "/m\\n", path, relative), LocationKind::Local);
    QCOMPARE(path, QByteArray("/m\\n/x/y"));
    QVERIFY(relative);
}

void TestLocation::longPaths() {
    // 100,000 characters, and a path that climbs out of 50,000 folders again.
    const QString deep =
        QStringLiteral("a/").repeated(50000) + QStringLiteral("../").repeated(50000);
    // The result shows that every step up finds its own step down even at this depth.
    QCOMPARE(korvelin::entries::cleanedPath(deep + QStringLiteral("x")), QStringLiteral("x"));
    const QString name(100000, QLatin1Char('n'));
    // The name is far longer than the kernel accepts, yet it must come back whole and not cut or
    // empty.
    QCOMPARE(korvelin::entries::locate(name, QStringLiteral("/m")).path,
             QStringLiteral("/m/") + name);
    // Here the steps up are kept, as the first folder is already missing.
    QCOMPARE(korvelin::entries::locate(deep + QStringLiteral("x"), QStringLiteral("/m")).path,
             QStringLiteral("/m/") + deep + QStringLiteral("x"));
    // 50,000 steps up that the file system answers, each from a short path.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir(dir.path()).mkdir(QStringLiteral("a")));
    // Each "a/.." is taken back at once, so the path asked about stays short. Gathering all the
    // steps first would pass the kernel's limit on path length.
    QCOMPARE(korvelin::entries::locate(
                 QStringLiteral("a/../").repeated(50000) + QStringLiteral("x"), dir.path())
                 .path,
             dir.path() + QStringLiteral("/x"));
}

// Shared leading steps are dropped, each folder step left over becomes "..", and the rest of the
// path follows. The plain literals in the first column are turned into QString by QTest.
void TestLocation::relativeFromBytes_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("relative");
    QTest::newRow("inside") << "/srv/Музыка" << QByteArray("/srv/Музыка/песни/a.mp3")
                            << QByteArray("песни/a.mp3");
    // /srv/a is shared, b is left over and gives one "..", and then c/d.mp3 follows.
    QTest::newRow("beside") << "/srv/a/b" << QByteArray("/srv/a/c/d.mp3")
                            << QByteArray("../c/d.mp3");
    QTest::newRow("from the root") << "/" << QByteArray("/x/y.mp3") << QByteArray("x/y.mp3");
    QTest::newRow("up to the root")
        << "/srv/a" << QByteArray("/y.mp3") << QByteArray("../../y.mp3");
    // With nothing left on either side the answer is ".", as an empty text would name no folder.
    QTest::newRow("the folder itself") << "/srv/a" << QByteArray("/srv/a/") << QByteArray(".");
    QTest::newRow("a folder below") << "/srv/a" << QByteArray("/srv/a/b/") << QByteArray("b/");
    // Steps are compared whole: "a" is the beginning of "ab" but another folder, so only /srv is
    // shared.
    QTest::newRow("a step that only begins alike")
        << "/srv/ab" << QByteArray("/srv/a/x.mp3") << QByteArray("../a/x.mp3");
    // Doubled slashes make no empty steps, on either side.
    QTest::newRow("doubled slashes")
        << "/srv//a" << QByteArray("/srv/a//x.mp3") << QByteArray("x.mp3");
    // Steps are bytes: a byte that is no UTF-8 is kept, and ends what is shared.
    QTest::newRow("a path that is no UTF-8")
        << "/srv/a" << QByteArray("/srv/a/b\xFF/x.mp3") << QByteArray("b\xFF/x.mp3");
    QTest::newRow("a folder that is no UTF-8")
        << korvelin::playlist::nameFromBytes("/srv/\xFF/a") << QByteArray("/srv/b/x.mp3")
        << QByteArray("../../b/x.mp3");
    QTest::newRow("a folder that is no UTF-8, and a path in it")
        << korvelin::playlist::nameFromBytes("/srv/\xFF") << QByteArray("/srv/\xFF/x.mp3")
        << QByteArray("x.mp3");
    // The byte and its replacement character may look alike on screen but are different names. The
    // folder therefore has to be compared by its bytes, and the result goes up one step.
    QTest::newRow("a folder that is no UTF-8, beside the replacement of its byte")
        << korvelin::playlist::nameFromBytes("/srv/\xFF") << QByteArray("/srv/\xEF\xBF\xBD/x.mp3")
        << QByteArray("../\xEF\xBF\xBD/x.mp3");
}

void TestLocation::relativeFromBytes() {
    QFETCH(QString, folder);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, relative);
    // Text already in the array must survive, since the call appends and does not overwrite.
    QByteArray out = "kept";
    RelativePaths(folder).appendRelative(out, path);
    QCOMPARE(out, "kept" + relative);
}

QTEST_APPLESS_MAIN(TestLocation)
#include "test_location.moc"
