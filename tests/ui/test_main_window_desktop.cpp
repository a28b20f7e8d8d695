/*
 * Brings playlists into a real main window by command-line path, drop and direct call, then checks
 * what a screen reader hears and how the window measures at a scale factor. A test builds its own
 * Window, whose toolkit counts yields and dialog openings and keeps the message boxes, so results
 * and the absence of side effects can both be asserted. Tests that drop files show the window
 * first and then read the rows, labels and state that the load left behind. A load from the
 * command line is put off to the event loop, so those tests wait for it instead of checking at
 * once.
 */
#include "cyrillic_playlist.h"
#include "drag.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "app/command_line.h"

#include <QAccessible>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
namespace cyrillic = korvelin::testing::cyrillic;
using korvelin::testing::Drag;
using korvelin::testing::kFixtures;
using korvelin::testing::localUrls;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

namespace {

// A window that is not exposed ends the whole program through qFatal: a QVERIFY here would only
// return from this helper, and the calling test would carry on.
void show(Window& w) {
    w.mf.show();
    if (!QTest::qWaitForWindowExposed(&w.mf))
        qFatal("window not shown");
}

// Goes through the accessibility interface, so it sees the name Qt computes as well as one set by
// hand. Without an interface it gives an empty string, which fails the comparison in the caller
// instead of crashing.
QString readerName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

}  // namespace

class TestMainWindowDesktop : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void commandLineFileLoads();
    void commandLineBadFileReported();
    void dropLoadsAndSecondDropReplaces();
    void dropIsNeverAMove();
    void dragRefused_data();
    void dragRefused();
    void droppedBadFileReported();
    void noLoadFromOutsideDuringTheYield();
    void accessibleNames_data();
    void accessibleNames();
    void statisticsNamesFollowTheLoad();
    void scaledWindowKeepsItsDesign();
};

void TestMainWindowDesktop::commandLineFileLoads() {
    // The list has the layout of argv: the program name comes first and the playlist path second.
    const app::CommandLine command =
        app::parseCommandLine({QStringLiteral("korvelin"), cyrillic::kUtf8File});
    QVERIFY(command.run);
    Window w;
    show(w);
    // Already on the screen: the load runs from the event loop.
    w.mf.loadFileWhenShown(command.file);
    // Still unloaded straight after the call, which proves that the load was queued. The next line
    // then spins the event loop until it has run.
    QVERIFY(!w.mf.state().loaded);
    QTRY_VERIFY(w.mf.state().loaded);
    QCOMPARE(w.toolkit.dialog->shown, 0);
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.labels(), cyrillic::kLabels);
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    QCOMPARE(w.mf.state().file_name, cyrillic::kUtf8File);
    QVERIFY(w.mf.state().loaded);
    QVERIFY(w.action("Find_by_name")->isEnabled());
    // One load yields once. The drop test counts on the same figure when it expects 2 after two
    // drops.
    QCOMPARE(w.toolkit.yields, 1);
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowDesktop::commandLineBadFileReported() {
    const QString missing = kFixtures + QStringLiteral("/нет такого.pls");
    Window w;
    // The box waits for the window: over it, once it is where the window
    // manager put it.
    bool windowShown = false;
    // The hook only records what it sees. A QVERIFY inside the lambda would return from the lambda
    // alone and leave the test running, so the flag is checked further down.
    w.toolkit.onMessage = [&] {
        windowShown = w.mf.isVisible() && w.mf.windowHandle()->isExposed();
    };
    w.mf.loadFileWhenShown(app::parseCommandLine({QStringLiteral("korvelin"), missing}).file);
    // A turn of the event loop while the window is still hidden: a report that did not wait for
    // the window would come out here.
    QCoreApplication::processEvents();
    QVERIFY(w.toolkit.messages.isEmpty());
    show(w);
    QTRY_COMPARE(w.toolkit.messages.size(), 1);
    QVERIFY(windowShown);
    // One more turn, so that a report queued twice would show up as a second message.
    QCoreApplication::processEvents();
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
    QVERIFY(w.toolkit.messages.first().text.contains(missing));
    QVERIFY(!w.mf.state().loaded);
    QCOMPARE(w.list()->model()->rowCount(), 0);
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Korvelin."));
}

void TestMainWindowDesktop::dropLoadsAndSecondDropReplaces() {
    QTemporaryDir dir;
    const QString second = writeFile(dir, QStringLiteral("второй.pls"),
                                     "[playlist]\nTitle1=Only\nLength1=2\nNumberOfEntries=1\n");
    Window w;
    show(w);
    // dropOn gives a pair: whether the drop was taken, and the action that was agreed on.
    QCOMPARE(Drag(localUrls({cyrillic::kUtf8File})).dropOn(w).first, true);
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.mf.state().file_name, cyrillic::kUtf8File);

    QCOMPARE(Drag(localUrls({second})).dropOn(w).first, true);
    // The second list has one track and no version line, so its rows are the track, an empty row
    // and the entry count.
    QCOMPARE(w.rows(), (QStringList{QStringLiteral(" 1|Only|2 сек."), QStringLiteral("||"),
                                    QStringLiteral("*Всего треков: |1|")}));
    QCOMPARE(w.label("l_cnt"), QStringLiteral("Всего треков             :  1"));
    // 2 is the new list's length alone. Had the second drop added to the first list of 773
    // seconds, this would be 775.
    QCOMPARE(w.mf.state().total_len, 2);
    QCOMPARE(w.mf.state().file_name, second);
    // As with a second load from the dialog, the caption stays.
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    QCOMPARE(w.toolkit.dialog->shown, 0);
    QCOMPARE(w.toolkit.yields, 2);
}

// After a move the source may delete its file, so a load must settle for copy or link even when a
// move is on offer.
void TestMainWindowDesktop::dropIsNeverAMove() {
    Window w;
    show(w);
    Drag drag(localUrls({cyrillic::kUtf8File}));
    QCOMPARE(drag.dropOn(w), std::make_pair(true, Qt::CopyAction));

    // A second window starts empty, so the rows compared below can only come from the link drop.
    Window linked;
    show(linked);
    Drag link(localUrls({cyrillic::kUtf8File}));
    // Copy is left out of the offer. Of the two remaining actions the window has to pick the link.
    link.actions = Qt::MoveAction | Qt::LinkAction;
    QCOMPARE(link.dropOn(linked), std::make_pair(true, Qt::LinkAction));
    QCOMPARE(linked.rows(), cyrillic::kRows);
}

void TestMainWindowDesktop::dragRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<int>("actions");
    // With the three actions on offer, a refusal can only be due to the URLs. The last row turns
    // this round: a good file, but only a move allowed.
    const int any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QTest::newRow("two files") << localUrls({cyrillic::kUtf8File, cyrillic::kCp1251File}) << any;
    QTest::newRow("remote") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.pls"))}
                            << any;
    QTest::newRow("text, no file") << QList<QUrl>{} << any;
    QTest::newRow("move only") << localUrls({cyrillic::kUtf8File}) << int(Qt::MoveAction);
}

void TestMainWindowDesktop::dragRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(int, actions);
    Window w;
    show(w);
    Drag drag(urls);
    // An empty URL list stands for a drag of plain text. The text is a valid playlist path, so the
    // refusal shows that text is not taken for a file.
    if (urls.isEmpty())
        drag.data.setText(cyrillic::kUtf8File);
    drag.actions = Qt::DropActions(actions);
    QCOMPARE(drag.dropOn(w).first, false);
    // A refused drag is silent: no load, no rows and no message box.
    QVERIFY(!w.mf.state().loaded);
    QCOMPARE(w.list()->model()->rowCount(), 0);
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowDesktop::droppedBadFileReported() {
    Window w;
    show(w);
    // A good list goes in first, so that the failed drop has something it could damage.
    w.mf.loadFile(cyrillic::kUtf8File);
    // A folder is refused by the load, with its box, as from the dialog.
    QCOMPARE(Drag(localUrls({kFixtures})).dropOn(w).first, true);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
    // The failed load leaves the earlier rows and their total of 773 seconds in place.
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.mf.state().total_len, 773);
}

void TestMainWindowDesktop::noLoadFromOutsideDuringTheYield() {
    Window w;
    show(w);
    // Starts as true, so the test also fails if the yield hook is not run at all.
    bool dropTaken = true;
    w.toolkit.onYield = [&] {
        w.toolkit.onYield = nullptr;
        // Runs in the middle of the outer load. Both this call and the drop after it must be
        // turned away, or two loads would work on one window state.
        w.mf.loadFile(cyrillic::kCp1251File);
        dropTaken = Drag(localUrls({cyrillic::kCp1251File})).dropOn(w).first;
    };
    w.mf.loadFile(cyrillic::kUtf8File);
    QVERIFY(!dropTaken);
    QCOMPARE(w.toolkit.yields, 1);
    QCOMPARE(w.mf.state().file_name, cyrillic::kUtf8File);
    // Delivers calls still queued for the window. A load that was merely postponed would run now
    // and raise the yield count to 2.
    QCoreApplication::sendPostedEvents(&w.mf, QEvent::MetaCall);
    QCOMPARE(w.toolkit.yields, 1);
    QCOMPARE(w.rows(), cyrillic::kRows);
}

void TestMainWindowDesktop::accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("fr_v") << "fr_v" << QStringLiteral("Просмотрщик базы");
    QTest::newRow("btn_load") << "btn_load" << QStringLiteral("Загрузить базу");
    QTest::newRow("list") << "list" << QStringLiteral("Треки списка воспроизведения");
    QTest::newRow("fr_s") << "fr_s" << QStringLiteral("Статистика");
    // Before a load the three statistics names say in words that no list is loaded, where an empty
    // figure would tell a listener nothing.
    QTest::newRow("l_cnt") << "l_cnt" << QStringLiteral("Всего треков: список не загружен");
    QTest::newRow("l_len") << "l_len"
                           << QStringLiteral("Общая продолжительность: список не загружен");
    QTest::newRow("l_av") << "l_av"
                          << QStringLiteral("Средняя продолжительность: список не загружен");
    QTest::newRow("info2") << "info2"
                           << QStringLiteral("Общая продолжительность в крупных единицах");
    QTest::newRow("info3") << "info3"
                           << QStringLiteral("Самый короткий, самый длинный и средний трек");
    QTest::newRow("logo") << "logo" << QStringLiteral("Логотип Korvelin");
}

void TestMainWindowDesktop::accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Window w;
    QWidget* widget = w.mf.findChild<QWidget*>(control);
    QVERIFY(widget);
    // What a screen reader is told, not only the property.
    QCOMPARE(readerName(widget), name);
    // Buttons and the list need a description besides the name; labels and frames are let off.
    if (qobject_cast<QAbstractButton*>(widget) || widget == w.list())
        QVERIFY(!widget->accessibleDescription().isEmpty());
}

void TestMainWindowDesktop::statisticsNamesFollowTheLoad() {
    Window w;
    w.load(cyrillic::kUtf8File);
    // The visible label pads its text with spaces to line up the colons. The spoken name has those
    // runs reduced to one space.
    QCOMPARE(readerName(w.child<QLabel>("l_cnt")), QStringLiteral("Всего треков : 3"));
    QCOMPARE(readerName(w.child<QLabel>("l_len")),
             QStringLiteral("Общая продолжительность : 773 сек."));
    // The average is cut, not rounded: 773 / 3 is 257.67 and is given as 257.
    QCOMPARE(readerName(w.child<QLabel>("l_av")),
             QStringLiteral("Средняя продолжительность: 257 сек."));
    // The "?" buttons keep their names.
    QCOMPARE(readerName(w.child<QPushButton>("info2")),
             QStringLiteral("Общая продолжительность в крупных единицах"));
}

// Run at QT_SCALE_FACTOR=2 too: places stay in device-independent pixels, the
// picture is drawn at twice the pixels, and every text still fits its control.
void TestMainWindowDesktop::scaledWindowKeepsItsDesign() {
    Window w;
    show(w);
    w.load(cyrillic::kUtf8File);
    // The expected ratio comes from the environment, so the same test serves a plain run (1.0) and
    // a scaled one.
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    QCOMPARE(w.mf.devicePixelRatioF(), scale);
    // Widget sizes are in device-independent pixels, so these numbers hold at any scale factor.
    QCOMPARE(w.mf.centralWidget()->size(), QSize(586, 502));
    const QPixmap shot = w.mf.grab();
    // The grabbed pixmap counts device pixels: at a factor of 2 it is twice the window's width and
    // height.
    QCOMPARE(shot.size(), w.mf.size() * scale);
    for (const char* name : {"l_cnt", "l_len", "l_av"}) {
        const QLabel* line = w.child<QLabel>(name);
        // Text and label are measured in the same device-independent units, so no scaling is
        // needed. The name passed to QVERIFY2 tells which label overflowed.
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), name);
        QVERIFY2(line->fontMetrics().height() <= line->height(), name);
    }
    const QPushButton* load = w.child<QPushButton>("btn_load");
    QVERIFY(load->fontMetrics().horizontalAdvance(load->text()) < load->width());
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowDesktop)
#include "test_main_window_desktop.moc"
