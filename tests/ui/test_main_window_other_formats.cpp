// Playlists of other formats in the main window: an M3U, an M3U8 and an XSPF
// file opened by an argument, a drop and the other formats' item, each with
// its rows, labels and caption, the check's findings at their lines, Find by
// name on the rows, and a broken file refused as an unreadable PLS is.

#include "drag.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "qt_toolkit/findings_model.h"
#include "qt_toolkit/findings_view.h"
#include "ui/check_command.h"
#include "ui/check_window.h"

#include <QDir>
#include <QSignalSpy>

using namespace korvelin;
using korvelin::testing::Drag;
using korvelin::testing::localUrls;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

namespace {

// One playlist in each format: a file that is there, one that is not, one
// entry with no place, a stream and a folder named without a title.
const QByteArray kM3u =
    "#EXTM3U\n"
    "#PLAYLIST:Дорога\n"
    "#EXTINF:285,Кино - Группа крови\n"
    "here.mp3\n"
    "#EXTINF:225,Кино - Звезда, по имени Солнце\n"
    "нет.mp3\n"
    "#EXTINF:10,Потерянный\n"
    "\n"
    "#EXTINF:-1,Радио\n"
    "http://radio.example/live\n"
    "folder\n";

const QByteArray kXspf =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
    "  <title>Дорога</title>\n"
    "  <trackList>\n"
    "    <track><location>here.mp3</location><title>Кино - Группа крови</title>"
    "<duration>285000</duration></track>\n"
    "    <track><location>%D0%BD%D0%B5%D1%82.mp3</location>"
    "<title>Кино - Звезда, по имени Солнце</title><duration>225400</duration></track>\n"
    "    <track><title>Потерянный</title><duration>10000</duration></track>\n"
    "    <track><location>http://radio.example/live</location><title>Радио</title></track>\n"
    "    <track><location>folder</location></track>\n"
    "  </trackList>\n"
    "</playlist>\n";

// Cyrillic and ASCII as Windows-1251 writes them.
QByteArray windows1251(const QString& text) {
    // Covers А to я without ё, which lie in one run in both encodings: Д is U+0414, so it becomes
    // 0xC0 + 4 = 0xC4. Anything else is cut to its low byte, which is right for ASCII only; a ё
    // (U+0451) put into kM3u would come out as the letter Q.
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() >= 0x410 && c.unicode() <= 0x44F
                   ? static_cast<char>(0xC0 + (c.unicode() - 0x410))
                   : static_cast<char>(c.unicode());
    return out;
}

// How a test hands the path to the window; OpenedWindow::open turns each value into the matching
// steps.
enum class Way { Argument, Drop, Menu };

// Four rows for five entries: the #EXTINF followed by an empty line has no path and makes no row,
// so the stream is number 3. A length of -1 is shown as it stands, and an entry without #EXTINF
// leaves the last column empty.
const QStringList kM3uRows{QStringLiteral(" 1|Кино - Группа крови|285 сек."),
                           QStringLiteral(" 2|Кино - Звезда, по имени Солнце|225 сек."),
                           QStringLiteral(" 3|Радио|-1 сек."), QStringLiteral(" 4|folder|")};

// The stream's -1 is not taken off the total: 285 + 225 = 510. The mean divides by all four rows
// and drops the fraction, 510 / 4 = 127.5, shown as 127.
const QStringList kM3uLabels{QStringLiteral("Всего треков             :  4"),
                             QStringLiteral("Общая продолжительность  :  510 сек."),
                             QStringLiteral("Средняя продолжительность:  127 сек.")};
// Each at its path's line; the #EXTINF left without one at its own.
const QStringList kM3uFindings{QStringLiteral("6|2|Файл не найден"),
                               QStringLiteral("7||#EXTINF без пути"),
                               QStringLiteral("11|4|Папка вместо файла")};

// A track without a location is still a row; milliseconds show as seconds.
const QStringList kXspfRows{QStringLiteral(" 1|Кино - Группа крови|285 сек."),
                            QStringLiteral(" 2|Кино - Звезда, по имени Солнце|225 сек."),
                            QStringLiteral(" 3|Потерянный|10 сек."), QStringLiteral(" 4|Радио|"),
                            QStringLiteral(" 5|folder|")};
// Here the track without a location counts too: 285 + 225 + 10 = 520, and 520 / 5 = 104. The
// tracks with no duration add nothing to the total but are still in the divisor.
const QStringList kXspfLabels{QStringLiteral("Всего треков             :  5"),
                              QStringLiteral("Общая продолжительность  :  520 сек."),
                              QStringLiteral("Средняя продолжительность:  104 сек.")};
// The middle column is filled for each finding, as the track without a location is entry 3 here,
// while in the M3U the lone #EXTINF belongs to no entry and its column is empty.
const QStringList kXspfFindings{QStringLiteral("6|2|Файл не найден"),
                                QStringLiteral("7|3|Нет адреса записи"),
                                QStringLiteral("9|5|Папка вместо файла")};

// A shown window with a folder of its own, holding what the playlists name as present. Being a
// member, the folder is made after the Window base and removed before the base is destroyed.
struct OpenedWindow : Window {
    QTemporaryDir dir;

    // Only folder and here.mp3 are made; нет.mp3 must stay absent, or the finding about a missing
    // file goes away. qFatal ends the run, where a QVERIFY in a helper would only leave the helper
    // and let the test go on with a window that is not ready.
    OpenedWindow() {
        QDir(dir.path()).mkpath(QStringLiteral("folder"));
        writeFile(dir, QStringLiteral("here.mp3"), {});
        mf.show();
        if (!QTest::qWaitForWindowExposed(&mf))
            qFatal("window not shown");
    }

    // Returning does not promise that the playlist is loaded. The tests that may go by Argument
    // wait for state().loaded with QTRY_VERIFY, while those that go by Menu compare the rows at
    // once.
    void open(const QString& path, Way way) {
        switch (way) {
            case Way::Argument:
                mf.loadFileWhenShown(path);
                // Delivers just the queued calls posted to this window, so a load put off until
                // the window is shown can run here without a turn of the whole event loop.
                QCoreApplication::sendPostedEvents(&mf, QEvent::MetaCall);
                break;
            case Way::Drop:
                if (!Drag(localUrls({path})).dropOn(*this).first)
                    qFatal("drop refused");
                break;
            case Way::Menu:
                // The answer has to be in place before the trigger, because the item asks for the
                // path while it is being handled.
                toolkit.answerOpen(path);
                action("open_other")->trigger();
                break;
        }
    }

    // The check's findings, as "line|entry|what".
    QStringList findings() {
        ui::CheckCommand& command = mf.checkCommand();
        // The spy is connected before the check is triggered, so that the end of the check cannot
        // slip by unrecorded.
        QSignalSpy done(&command.runner(), &ui::CheckRunner::finished);
        action("check_list")->trigger();
        // wait() counts only signals that come after it is called. It therefore relies on the
        // check ending later, through the event loop, and not inside trigger(); otherwise it would
        // run out its ten seconds and abort.
        if (!done.wait(10000))
            qFatal("check did not end");
        const QAbstractItemModel* m = command.window()->findingsView()->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(); ++row)
            out << QStringLiteral("%1|%2|%3")
                       .arg(m->index(row, 0).data().toString(), m->index(row, 1).data().toString(),
                            m->index(row, 2).data().toString());
        return out;
    }
};

}  // namespace

// Lets a Way be stored in a test table's column and fetched back. The macro has to stand at global
// scope, after the unnamed namespace, and before the first addColumn<Way>.
Q_DECLARE_METATYPE(Way)

class TestMainWindowOtherFormats : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void opensEachFormat_data();
    void opensEachFormat();
    void captionKeptWithoutName();
    void findByNameOnRows();
    void brokenFileRefused_data();
    void brokenFileRefused();
};

// The values of a row are streamed in the order of the columns, and their types must match too.
// Each format goes through all three ways; the rows also vary the letter case of the extension
// and, for the M3U, the encoding, yet expect the same lists within a format.
void TestMainWindowOtherFormats::opensEachFormat_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("findings");

    QTest::newRow("m3u8 by argument") << QStringLiteral("road.m3u8") << kM3u << Way::Argument
                                      << kM3uRows << kM3uLabels << kM3uFindings;
    QTest::newRow("M3U in Windows-1251 by drop")
        << QStringLiteral("road.M3U") << windows1251(QString::fromUtf8(kM3u)) << Way::Drop
        << kM3uRows << kM3uLabels << kM3uFindings;
    QTest::newRow("m3u8 by the menu") << QStringLiteral("road.m3u8") << kM3u << Way::Menu
                                      << kM3uRows << kM3uLabels << kM3uFindings;
    QTest::newRow("xspf by drop") << QStringLiteral("road.xspf") << kXspf << Way::Drop << kXspfRows
                                  << kXspfLabels << kXspfFindings;
    QTest::newRow("XSPF by the menu") << QStringLiteral("road.XSPF") << kXspf << Way::Menu
                                      << kXspfRows << kXspfLabels << kXspfFindings;
    QTest::newRow("xspf by argument") << QStringLiteral("road.xspf") << kXspf << Way::Argument
                                      << kXspfRows << kXspfLabels << kXspfFindings;
}

void TestMainWindowOtherFormats::opensEachFormat() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Way, way);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, findings);
    OpenedWindow w;
    const QString path = writeFile(w.dir, name, bytes);
    w.open(path, way);
    // The load may end after open() returns, so the test waits here; the comparisons below need
    // the finished list.
    QTRY_VERIFY(w.mf.state().loaded);
    QVERIFY(w.toolkit.messages.isEmpty());
    QCOMPARE(w.mf.state().file_name, path);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.labels(), labels);
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Дорога"));
    // Comes last because it starts the check and runs the event loop, so the rows, labels and
    // caption above are those the load alone has left.
    QCOMPARE(w.findings(), findings);
}

// Without a name of its own a playlist keeps the caption, as a PLS does;
// a PLS after it is still read as PLS, with its summary rows.
void TestMainWindowOtherFormats::captionKeptWithoutName() {
    OpenedWindow w;
    w.open(writeFile(w.dir, QStringLiteral("road.m3u8"), kM3u), Way::Menu);
    w.open(writeFile(w.dir, QStringLiteral("plain.xspf"),
                     "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                     "<track><location>a.ogg</location></track></trackList></playlist>"),
           Way::Menu);
    // Without a title the row shows the location, and without a duration the last column is empty.
    // That the row is there at all shows the second file was loaded, so the caption compared next
    // was kept and not merely never reached.
    QCOMPARE(w.rows(), QStringList{QStringLiteral(" 1|a.ogg|")});
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Дорога"));
    w.open(writeFile(w.dir, QStringLiteral("list.pls"),
                     "[playlist]\nTitle1=Only\nLength1=2\nNumberOfEntries=1\n"),
           Way::Menu);
    // The PLS has two rows after its tracks, an empty one and the count, which the lists of the
    // other formats do not have.
    QCOMPARE(w.rows(), (QStringList{QStringLiteral(" 1|Only|2 сек."), QStringLiteral("||"),
                                    QStringLiteral("*Всего треков: |1|")}));
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowOtherFormats::findByNameOnRows() {
    OpenedWindow w;
    w.open(writeFile(w.dir, QStringLiteral("road.m3u8"), kM3u), Way::Argument);
    QTRY_VERIFY(w.mf.state().loaded);
    w.toolkit.inputAnswers << QStringLiteral("Звезда");
    w.action("Find_by_name")->trigger();
    // cur_item counts from 0, so 1 is the row numbered 2, the only title with the word in it. Find
    // next then has nowhere to go: the row stays and one message is shown.
    QCOMPARE(w.mf.state().cur_item, 1);
    QVERIFY(w.toolkit.messages.isEmpty());
    w.action("Find_next")->trigger();
    QCOMPARE(w.mf.state().cur_item, 1);
    QCOMPARE(w.toolkit.messages.size(), 1);
}

void TestMainWindowOtherFormats::brokenFileRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not well-formed")
        << QStringLiteral("broken.xspf")
        << QByteArray(
               "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n"
               "<track><location>a.ogg</location>\n</trackList>\n</playlist>\n")
        << QStringLiteral("в строке 4 нарушена разметка XML");
    QTest::newRow("not a playlist")
        << QStringLiteral("other.xspf") << QByteArray("\n<html><body/></html>\n")
        << QStringLiteral("это не список XSPF: в строке 2 элемент «html» вместо «playlist»");
}

// The box names the file, and the list, the labels and the caption stay.
void TestMainWindowOtherFormats::brokenFileRefused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    OpenedWindow w;
    // A good playlist goes first, so that there are rows, labels and a caption to be kept when the
    // second load is refused.
    w.open(writeFile(w.dir, QStringLiteral("road.m3u8"), kM3u), Way::Menu);
    const QString broken = writeFile(w.dir, name, bytes);
    w.open(broken, Way::Menu);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
    // Both values go into one arg() call, which fills %1 and %2 in a single pass; in two calls, a
    // percent sign and digit in the path could be taken for a place to fill.
    QCOMPARE(w.toolkit.messages.first().text, QStringLiteral("Не удалось загрузить файл «%1»: %2.")
                                                  .arg(QDir::toNativeSeparators(broken), reason));
    QCOMPARE(w.rows(), kM3uRows);
    QCOMPARE(w.labels(), kM3uLabels);
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Дорога"));
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowOtherFormats)
#include "test_main_window_other_formats.moc"
