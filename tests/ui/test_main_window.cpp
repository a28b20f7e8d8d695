/*
 * Drives the playlist main window as a user would and checks what it shows and what state it
 * holds. Each test builds a Window fixture of its own, whose toolkit gives queued answers to the
 * open dialog and records dialogs shown, yields and messages. A load starts from the button, the
 * menu, a shortcut or the fixture's load(), and an empty answer stands for a cancelled dialog. A
 * completed load is then judged by its rows, labels, caption and figures, and a failed or
 * cancelled one by the absence of change. Hooks on the dialog and on the yield let tests look at,
 * or interfere with, a load that is still under way.
 */
#include "cyrillic_playlist.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "qt_toolkit/playlist_model.h"
#include "qt_toolkit/qt_list_view.h"
#include "ui/lengths_window.h"
#include "ui/main_window.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
namespace cyrillic = korvelin::testing::cyrillic;
using korvelin::testing::kFixtures;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

// Qt Test runs the private slots in declaration order and treats a slot ending in _data as the
// table for the slot of the same name. A slot that is not declared here is not run.
class TestMainWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void startUpState();
    void design();
    void menus();
    void loadEntryPoints_data();
    void loadEntryPoints();
    void otherFormatDialog();
    void cancelChangesNothing();
    void failedLoadChangesNothing();
    void secondLoadReplacesFirstKeepsCaption();
    void versionRowScrolledIntoView();
    void fileTextsShownLiterally();
    void noSecondLoadDuringTheYield();
    void serviceWaitsForTheLoad();
    void modelIsConsistent();
    void exitClosesTheWindow();
    void reportsDoNothingBeforeALoad();
    void reportButtons_data();
    void reportButtons();
    void reportsShowTheLastCompletedLoad();
};

// The state before any load is the baseline that the cancel and failure tests return to: bare
// label numbers, an empty list and both search actions disabled.
void TestMainWindow::startUpState() {
    Window w;
    QVERIFY(!w.mf.state().loaded);
    QVERIFY(!w.action("Find_by_name")->isEnabled());
    QVERIFY(!w.action("Find_next")->isEnabled());
    for (const char* name : {"Open", "exit", "about"})
        QVERIFY2(w.action(name)->isEnabled(), name);
    // The report buttons are enabled from the start even though there is nothing to report;
    // reportsDoNothingBeforeALoad covers what clicking them does then.
    QVERIFY(w.child<QPushButton>("info2")->isEnabled());
    QVERIFY(w.child<QPushButton>("info3")->isEnabled());
    QCOMPARE(w.labels(),
             (QStringList{QStringLiteral("1)"), QStringLiteral("2)"), QStringLiteral("3)")}));
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Korvelin."));

    QCOMPARE(w.toolkit.dialog->initDir, QCoreApplication::applicationDirPath());
    QCOMPARE(w.toolkit.dialog->filter, QStringLiteral("*.pls|*.PLS"));

    qt_toolkit::QtListView* list = w.list();
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->model()->columnCount(), 3);
    const QStringList headers{QStringLiteral("№"), QStringLiteral("Имя трека"),
                              QStringLiteral("Длительность")};
    const QStringList keys{QStringLiteral("tracknum"), QStringLiteral("trackname"),
                           QStringLiteral("tracklen")};
    // 8535 twips wide: 2133.75, 3414 and 2133.75 twips.
    const QList<int> widths{142, 228, 142};
    // At 15 twips to the pixel the widths are 142.25, 227.6 and 142.25, which round to 142, 228
    // and 142. The middle value shows that they are rounded and not cut off, as truncation would
    // give 227.
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QCOMPARE(list->columnKey(c), keys[c]);
        QCOMPARE(list->horizontalHeader()->sectionSize(c), widths[c]);
    }
}

void TestMainWindow::design() {
    Window w;
    w.mf.show();
    // Sizes and window flags are read only once the window is exposed, because layout and
    // polishing of a widget may be put off until it is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    QCOMPARE(w.mf.centralWidget()->size(), QSize(586, 502));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(w.mf.minimumSize(), w.mf.maximumSize());
    const Qt::WindowFlags flags = w.mf.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    const QList<std::pair<const char*, QRect>> places{
        {"fr_v", {0, 0, 585, 409}},   {"btn_load", {8, 16, 569, 21}}, {"list", {8, 40, 569, 361}},
        {"fr_s", {0, 412, 489, 89}},  {"l_cnt", {24, 16, 425, 17}},   {"l_len", {24, 32, 441, 17}},
        {"l_av", {24, 48, 441, 17}},  {"info2", {4, 32, 17, 17}},     {"info3", {4, 48, 17, 17}},
        {"logo", {492, 416, 92, 84}},
    };
    // geometry() is relative to the parent widget, so the rectangles of widgets in different
    // frames cannot be compared with each other. Moving a frame leaves the expected values of its
    // children as they are.
    for (const auto& [name, rect] : places)
        QCOMPARE(w.child<QWidget>(name)->geometry(), rect);

    const QFont stats = w.child<QLabel>("l_cnt")->font();
    // QFontInfo describes the font that was really matched on this machine, while QFont only holds
    // what was asked for, so this fails if a proportional font was substituted.
    QVERIFY(QFontInfo(stats).fixedPitch());
    QVERIFY(stats.underline());
    QCOMPARE(stats.pointSizeF(), 9.75);
    const QFont listFont = w.list()->font();
    QVERIFY(listFont.bold() && listFont.italic());
    QVERIFY(w.child<QPushButton>("btn_load")->font().bold());
    QCOMPARE(w.list()->palette().color(QPalette::Base), QColor(128, 128, 255));
    QCOMPARE(w.child<QGroupBox>("fr_v")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(w.child<QPushButton>("info2")->palette().color(QPalette::Button),
             QColor(128, 128, 255));

    // Focus order: the load button, the list, then the two "?" buttons.
    QWidget* first = w.child<QPushButton>("btn_load");
    // The list must follow the button directly in the chain, with no other widget between them,
    // not even one that refuses focus.
    QCOMPARE(first->nextInFocusChain(), static_cast<QWidget*>(w.list()));
    QWidget* afterList = w.list()->nextInFocusChain();
    // The chain also holds widgets that Tab passes over and the list's own direct children, such
    // as its viewport and header. They are skipped so that the comparison sees the next real stop
    // after the list.
    while (afterList->focusPolicy() == Qt::NoFocus || afterList->parentWidget() == w.list())
        afterList = afterList->nextInFocusChain();
    QCOMPARE(afterList, static_cast<QWidget*>(w.child<QPushButton>("info2")));
    QVERIFY(!w.mf.windowIcon().isNull());
    // The icon must offer four separate sizes; a single image that Qt scales on demand would
    // report fewer.
    QCOMPARE(w.mf.windowIcon().availableSizes().size(), 4);
}

void TestMainWindow::menus() {
    Window w;
    const QList<QAction*> bar = w.mf.menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QStringLiteral("Файл"));
    QCOMPARE(bar[1]->text(), QStringLiteral("Сервис"));
    QCOMPARE(bar[2]->text(), QStringLiteral("Помощь"));
    QStringList file;
    // Each entry is flattened to its text, a tab and its shortcut, with a dash for a separator, so
    // one comparison covers wording, order and keys. A missing shortcut would leave nothing after
    // the tab.
    for (QAction* a : bar[0]->menu()->actions())
        file << (a->isSeparator() ? QStringLiteral("-")
                                  : a->text() + QLatin1Char('\t') + a->shortcut().toString());
    QCOMPARE(file, (QStringList{QStringLiteral("Открыть и Загрузить\tCtrl+O"),
                                QStringLiteral("Найти по имени\tCtrl+F"),
                                QStringLiteral("Найти далее ()\tCtrl+N"), QStringLiteral("-"),
                                QStringLiteral("Выход\tCtrl+X")}));
    QCOMPARE(bar[2]->menu()->actions().size(), 1);
    QCOMPARE(w.action("about")->text(), QStringLiteral("О программе"));
    QCOMPARE(w.action("about")->shortcut(), QKeySequence(Qt::Key_F1));
}

// «Сервис» → «Открыть список другого формата...» works before any load, asks
// with the other formats' filters where the designed dialog would start, and
// loads the chosen file by the one road; the designed dialog keeps its filter.
void TestMainWindow::otherFormatDialog() {
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    QAction* other = w.action("open_other");
    QVERIFY(other->isEnabled());
    QCOMPARE(other->text(), QStringLiteral("Открыть список другого формата..."));
    QCOMPARE(other->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QCOMPARE(w.child<QMenu>("service")->actions().first(), other);

    QString filterShown;
    QString dirShown;
    // The filter and folder are captured while the dialog is up, since the designed filter is back
    // once the action has finished. Reading the filter afterwards would show only the *.pls one.
    w.toolkit.dialog->onShown = [&] {
        filterShown = w.toolkit.dialog->filter;
        dirShown = w.toolkit.dialog->initDir;
    };
    // The first try is cancelled, which must leave the window unloaded and still put the designed
    // filter back.
    w.toolkit.answerOpen(QString());
    QTest::keyClick(&w.mf, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.toolkit.dialog->shown, 1);
    QCOMPARE(filterShown,
             QStringLiteral("Списки M3U (*.m3u *.m3u8)|*.m3u;*.m3u8|Списки XSPF (*.xspf)|*.xspf|"
                            "Все списки (*.pls *.m3u *.m3u8 *.xspf)|*.pls;*.m3u;*.m3u8;*.xspf"));
    QCOMPARE(dirShown, QCoreApplication::applicationDirPath());
    // The button and the Open action share this dialog object, so a filter left over from the
    // other formats would show up in their next dialog.
    QCOMPARE(w.toolkit.dialog->filter, QStringLiteral("*.pls|*.PLS"));
    QVERIFY(!w.mf.state().loaded);

    w.toolkit.answerOpen(cyrillic::kCp1251File);
    other->trigger();
    QCOMPARE(w.toolkit.dialog->shown, 2);
    // A .pls file chosen here loads as well: the filter only narrows what the dialog lists and
    // does not decide what may be read.
    QVERIFY(w.mf.state().loaded);
    QCOMPARE(w.mf.state().file_name, cyrillic::kCp1251File);
    QVERIFY(other->isEnabled());
    // The next dialog, of either kind, starts in the loaded file's folder.
    w.toolkit.answerOpen(QString());
    other->trigger();
    // The hook set earlier is still in place and refreshed dirShown during this third, cancelled
    // dialog.
    QCOMPARE(dirShown, QFileInfo(cyrillic::kCp1251File).absolutePath());
}

// The row name appears in the test log, while the string in the column selects the branch in
// loadEntryPoints.
void TestMainWindow::loadEntryPoints_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("menu") << QStringLiteral("menu");
    QTest::newRow("Ctrl+O") << QStringLiteral("key");
}

void TestMainWindow::loadEntryPoints() {
    QFETCH(QString, entry);
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    // The answer has to be queued before the entry point is triggered, because the dialog is shown
    // and answered inside the click, trigger or key press.
    w.toolkit.answerOpen(cyrillic::kCp1251File);
    if (entry == QLatin1String("button"))
        QTest::mouseClick(w.child<QPushButton>("btn_load"), Qt::LeftButton);
    else if (entry == QLatin1String("menu"))
        w.action("Open")->trigger();
    else
        QTest::keyClick(&w.mf, Qt::Key_O, Qt::ControlModifier);

    QCOMPARE(w.toolkit.dialog->shown, 1);
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.labels(), cyrillic::kLabels);
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    QVERIFY(w.mf.state().loaded);
    QVERIFY(w.action("Find_by_name")->isEnabled());
    // A load enables the search by name but not the search for the next match.
    QVERIFY(!w.action("Find_next")->isEnabled());
    QCOMPARE(w.mf.state().track_cnt, 3);
    // The total leaves 285 seconds for the third track, since 187 + 301 + 285 = 773.
    QCOMPARE(w.mf.state().total_len, 773);
    QCOMPARE(w.mf.state().min_len, 187);
    QCOMPARE(w.mf.state().max_len, 301);
    QCOMPARE(w.mf.state().track_names->title(2), QStringLiteral("ДДТ - Что такое осень"));
    QCOMPARE(w.mf.state().file_name, cyrillic::kCp1251File);
    // A completed load yields exactly once, which other tests rely on to count the loads that went
    // through.
    QCOMPARE(w.toolkit.yields, 1);
    QVERIFY(w.toolkit.messages.isEmpty());
}

// Cancelling is tried both with nothing loaded and over a loaded playlist, since keeping the
// start-up state and keeping existing rows are separate promises.
void TestMainWindow::cancelChangesNothing() {
    Window w;
    w.load(QString());
    QVERIFY(!w.mf.state().loaded);
    QCOMPARE(w.list()->model()->rowCount(), 0);
    QCOMPARE(w.label("l_cnt"), QStringLiteral("1)"));
    QVERIFY(!w.action("Find_by_name")->isEnabled());
    // No yield means that the cancelled load stopped before the point where the list is emptied.
    QCOMPARE(w.toolkit.yields, 0);

    w.load(cyrillic::kUtf8File);
    w.load(QString());
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.labels(), cyrillic::kLabels);
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindow::failedLoadChangesNothing() {
    Window w;
    w.load(cyrillic::kUtf8File);
    const QString missing = kFixtures + QStringLiteral("/нет такого.pls");
    w.load(missing);
    QCOMPARE(w.toolkit.messages.size(), 1);
    const testing::Message& m = w.toolkit.messages.first();
    QCOMPARE(m.style, MsgStyle::Critical);
    // The message must name the full path as well as the reason, so the user can tell which file
    // failed.
    QVERIFY(m.text.contains(missing));
    QVERIFY(m.text.contains(QStringLiteral("файл не найден")));
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.labels(), cyrillic::kLabels);
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    QCOMPARE(w.mf.state().total_len, 773);
    // The count is still that of the first load: the failing one ends before its yield, so the old
    // rows stay in place.
    QCOMPARE(w.toolkit.yields, 1);

    // An unreadable first load leaves the start-up state.
    Window fresh;
    // kFixtures is the folder that holds the fixture files, so opening it as a playlist fails
    // although the path exists. This is a different failure from the missing file above.
    fresh.load(kFixtures);
    QCOMPARE(fresh.toolkit.messages.size(), 1);
    QVERIFY(!fresh.mf.state().loaded);
    QCOMPARE(fresh.label("l_av"), QStringLiteral("3)"));
}

void TestMainWindow::secondLoadReplacesFirstKeepsCaption() {
    QTemporaryDir dir;
    const QString second = writeFile(dir, QStringLiteral("second.pls"),
                                     "[playlist]\nTitle1=Only\nLength1=2.5\nNumberOfEntries=1\n");
    Window w;
    w.load(cyrillic::kUtf8File);
    w.load(second);
    // The row keeps the length as written, 2.5, while the totals and averages below count it as 2
    // whole seconds.
    QCOMPARE(w.rows(), (QStringList{QStringLiteral(" 1|Only|2.5 сек."), QStringLiteral("||"),
                                    QStringLiteral("*Всего треков: |1|")}));
    QCOMPARE(w.labels(), (QStringList{QStringLiteral("Всего треков             :  1"),
                                      QStringLiteral("Общая продолжительность  :  2 сек."),
                                      QStringLiteral("Средняя продолжительность:  2 сек.")}));
    // The second file has no PlaylistName line, so the caption set by the first load stays.
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    // The maximum drops from 301 to 2, which shows that the figures start afresh with each load
    // and do not accumulate.
    QCOMPARE(w.mf.state().max_len, 2);
    QCOMPARE(w.toolkit.yields, 2);
}

void TestMainWindow::versionRowScrolledIntoView() {
    QByteArray bytes = "[playlist]\n";
    for (int i = 1; i <= 500; ++i)
        bytes += "Title" + QByteArray::number(i) + "=t" + QByteArray::number(i) + "\n";
    bytes += "NumberOfEntries=500\nVersion=2\n";
    QTemporaryDir dir;
    Window w;
    // The window is shown before the load because the scroll position depends on the real height
    // of the viewport.
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    w.load(writeFile(dir, QStringLiteral("long.pls"), bytes));
    qt_toolkit::QtListView* list = w.list();
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(last)));
    // With the first row out of sight the list is known to be longer than the viewport. Without
    // this check a list that fits entirely would pass without any scrolling.
    QVERIFY(!list->viewport()->rect().intersects(list->visualRect(list->model()->index(0, 0))));
    // The row has to be reached by scrolling alone, leaving nothing selected.
    QVERIFY(!list->selectionModel()->hasSelection());
}

void TestMainWindow::fileTextsShownLiterally() {
    QTemporaryDir dir;
    // The name holds the three things Qt may interpret: an ampersand, markup and [*], its
    // placeholder for a modified document. The file has no section line and no NumberOfEntries,
    // and its one track is still listed.
    const QString path = writeFile(dir, QStringLiteral("odd.pls"),
                                   "PlaylistName=Rock & <b>Roll</b> [*]\nTitle1=<i>&x</i>\n");
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    w.load(path);
    // The title is read from the native window handle, because Qt handles the [*] placeholder on
    // the way there. windowTitle() returns the string as it was set and would not show whether the
    // text survived.
    QCOMPARE(w.mf.windowHandle()->title(), QStringLiteral("Rock & <b>Roll</b> [*]"));
    QCOMPARE(w.rows().first(), QStringLiteral(" 1|<i>&x</i>|"));
}

void TestMainWindow::noSecondLoadDuringTheYield() {
    Window w;
    w.load(cyrillic::kUtf8File);
    // The hook runs in the middle of the second load. A failed check inside it returns from the
    // lambda only, so the load and the checks after it still run.
    w.toolkit.onYield = [&] {
        // The list is empty while the load yields; the statistics are the old ones.
        QCOMPARE(w.list()->model()->rowCount(), 0);
        QCOMPARE(w.mf.state().total_len, 773);
        w.toolkit.answerOpen(cyrillic::kUtf8File);
        w.child<QPushButton>("btn_load")->click();
        w.action("Open")->trigger();
    };
    w.load(cyrillic::kCp1251File);
    // Both dialogs belong to the two load() calls. The click and the trigger inside the hook
    // opened none, although an answer was waiting for them.
    QCOMPARE(w.toolkit.dialog->shown, 2);
    QCOMPARE(w.toolkit.yields, 2);
    QCOMPARE(w.rows(), cyrillic::kRows);
}

void TestMainWindow::serviceWaitsForTheLoad() {
    // While a load yields, the list is empty and the old playlist is going:
    // no item of Сервис may start on it.
    const auto lengthsWindows = [] {
        int n = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            n += qobject_cast<ui::LengthsWindow*>(window) != nullptr ? 1 : 0;
        return n;
    };
    // Lengths windows are counted against this baseline, so any that exist already do not disturb
    // the result.
    const int before = lengthsWindows();
    Window w;
    w.load(cyrillic::kUtf8File);
    // With an answer ready, a save that did start could go through and would be recorded in saves,
    // so it could not pass unnoticed.
    w.toolkit.saveAnswers << QStringLiteral("never.m3u8");
    w.toolkit.onYield = [&] {
        for (const char* item : {"check_list", "show_lengths", "save_as"}) {
            // trigger() does nothing on a disabled action. Checking this first proves that the
            // refusal comes from the handlers and not from greyed-out items.
            QVERIFY(w.action(item)->isEnabled());
            w.action(item)->trigger();
        }
    };
    w.load(cyrillic::kCp1251File);
    QCOMPARE(w.toolkit.yields, 2);
    QCOMPARE(lengthsWindows(), before);
    QVERIFY(w.mf.findChildren<QProgressDialog*>().isEmpty());
    QVERIFY(w.toolkit.saves.isEmpty());
    QVERIFY(w.toolkit.messages.isEmpty());
    // Once the load is done, they work again.
    w.action("show_lengths")->trigger();
    // Seeing the count rise here also proves that the counter can find such a window, so the
    // unchanged count above means something.
    QCOMPARE(lengthsWindows(), before + 1);
}

void TestMainWindow::modelIsConsistent() {
    Window w;
    // The tester is attached before the first load so that it follows the model's signals through
    // filling and replacing, and it reports a broken model contract as a test failure. Being
    // declared after the window, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(w.list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.load(cyrillic::kUtf8File);
    w.load(cyrillic::kCp1251File);
    QCOMPARE(w.list()->model()->rowCount(), cyrillic::kRows.size());
}

// The window is closed once by the Ctrl+X shortcut and once directly. Both ways must close it at
// once and without a question to the user.
void TestMainWindow::exitClosesTheWindow() {
    for (const bool byKey : {true, false}) {
        Window w;
        w.mf.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
        if (byKey)
            QTest::keyClick(&w.mf, Qt::Key_X, Qt::ControlModifier);
        else
            w.mf.close();
        QVERIFY(!w.mf.isVisible());
        QVERIFY(w.toolkit.messages.isEmpty());
    }
}

void TestMainWindow::reportsDoNothingBeforeALoad() {
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    // The same pair of clicks is repeated after no load, a cancelled load and a failed load, three
    // states that must all count as having nothing to report.
    auto clickBoth = [&] {
        QTest::mouseClick(w.child<QPushButton>("info2"), Qt::LeftButton);
        QTest::mouseClick(w.child<QPushButton>("info3"), Qt::LeftButton);
    };
    clickBoth();
    QVERIFY(w.toolkit.messages.isEmpty());
    w.load(QString());
    clickBoth();
    QVERIFY(w.toolkit.messages.isEmpty());
    // A failed first load is no completed load either: only its own error shows.
    w.load(kFixtures);
    clickBoth();
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
}

void TestMainWindow::reportButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Each unit is the total in seconds divided down with the remainder dropped: 773 / 60 gives 12
    // minutes, and 773 / 3600 gives 0 hours.
    QTest::newRow("info2") << QStringLiteral("info2")
                           << QStringLiteral("В более крупных единицах...")
                           << QStringLiteral(
                                  "Секунд:  773\r\nМинут:  12\r\nЧасов:  0\r\nДней:  0\r\n"
                                  "Недель:  0\r\nМесяцев:  0\r\nЛет:  0\r\n");
    // The two averages differ on purpose. The first is the midpoint of the extremes, (187 + 301) /
    // 2 = 244, and the second is the total over the tracks, 773 / 3 = 257 after truncation.
    QTest::newRow("info3") << QStringLiteral("info3") << QStringLiteral("Немного статистики...")
                           << QStringLiteral(
                                  "Минимально:  187\r\nМаксимально:  301\r\n"
                                  "Среднее арифметическое:  244\r\nВ среднем по списку:  257\r\n");
}

void TestMainWindow::reportButtons() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    // A cancelled load comes first to show that it does not stop the reports from working after a
    // later successful one.
    w.load(QString());
    w.load(cyrillic::kUtf8File);
    auto* info = w.mf.findChild<QPushButton*>(button);
    // Any number of times, always the same, and nothing else changes.
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(w.toolkit.messages.size(), click);
        const testing::Message& m = w.toolkit.messages.last();
        QCOMPARE(m.title, title);
        QCOMPARE(m.style, MsgStyle::Information);
        QCOMPARE(m.text, text);
    }
    QCOMPARE(w.rows(), cyrillic::kRows);
    QCOMPARE(w.labels(), cyrillic::kLabels);
    QCOMPARE(w.mf.state().total_len, 773);
    // The two dialogs are those of the cancelled and the completed load, so the report clicks
    // opened none.
    QCOMPARE(w.toolkit.dialog->shown, 2);
}

void TestMainWindow::reportsShowTheLastCompletedLoad() {
    QTemporaryDir dir;
    // One long track and one of length -1 separate the figures that skip unknown lengths from
    // those that count tracks.
    const QString second = writeFile(dir, QStringLiteral("second.pls"),
                                     "Title1=a\nLength1=100000\nTitle2=b\nLength2=-1\n");
    Window w;
    w.load(cyrillic::kUtf8File);
    w.load(second);
    // The failed load keeps the figures of the one before it.
    w.load(kFixtures + QStringLiteral("/нет такого.pls"));
    w.child<QPushButton>("info2")->click();
    w.child<QPushButton>("info3")->click();
    // The first message is the error of the failed load, so the two reports sit at indexes 1 and
    // 2.
    QCOMPARE(w.toolkit.messages.size(), 3);
    // Every unit is cut from the full 100000 seconds and not from what a larger unit leaves over:
    // 1666 minutes, 27 hours and 1 day all describe the same span.
    QCOMPARE(w.toolkit.messages[1].text,
             QStringLiteral("Секунд:  100000\r\nМинут:  1666\r\nЧасов:  27\r\nДней:  1\r\n"
                            "Недель:  0\r\nМесяцев:  0\r\nЛет:  0\r\n"));
    // The stream of unknown length counts as a track but not as a length.
    QCOMPARE(w.toolkit.messages[2].text,
             QStringLiteral("Минимально:  100000\r\nМаксимально:  100000\r\n"
                            "Среднее арифметическое:  100000\r\nВ среднем по списку:  50000\r\n"));
}

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it. Without that include the class would have no meta-object code to link
// against.
KORVELIN_GUI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
