// The repair of paths from the main window: its menu item and key, the check
// before the window opens, the search with its progress and cancel, the
// proposed beginning, the options, the choice among candidates, Enter on a
// row, Esc, the save and the save over the loaded file, all by keyboard.

#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "qt_toolkit/qt_list_view.h"
#include "ui/repair_command.h"
#include "ui/repair_window.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

using namespace korvelin;
using korvelin::testing::showActive;
using korvelin::testing::Window;
using korvelin::testing::writeFile;

namespace {

// Entry 1 moved to new/Artist, entry 2 has two equal candidates, entry 3 is
// here, entry 4 is nowhere, entry 5 is a stream.
const QByteArray kPlaylist =
    "[playlist]\nFile1=old/Artist/1.mp3\nTitle1=Один\nFile2=old/x/2.mp3\nTitle2=Два\n"
    "File3=here.mp3\nTitle3=Здесь\nFile4=gone.mp3\nTitle4=Нет\n"
    "File5=http://radio.example/live\nTitle5=Радио\nNumberOfEntries=5\nVersion=2\n";

// The window with a folder tree that fits kPlaylist, and shortcuts for driving the repair window
// by its object names. The helpers that read widgets need open() to have returned true, since they
// go through window() without a null check.
struct RepairedWindow : Window {
    QTemporaryDir dir;
    QString playlist;

    RepairedWindow() {
        // The two folders called x make entry 2 ambiguous: both hold a 2.mp3 and match old/x/2.mp3
        // equally well. 1.mp3 exists once, so entry 1 has one answer. The files are empty, as the
        // tests go by names and places alone.
        for (const char* folder : {"music/new/Artist", "music/a/x", "music/b/x"})
            QDir(dir.path()).mkpath(QLatin1String(folder));
        writeFile(dir, QStringLiteral("music/new/Artist/1.mp3"), {});
        writeFile(dir, QStringLiteral("music/a/x/2.mp3"), {});
        writeFile(dir, QStringLiteral("music/b/x/2.mp3"), {});
        writeFile(dir, QStringLiteral("here.mp3"), {});
        // The playlist lies at the top of the folder, beside here.mp3, so its relative paths start
        // there: old/Artist/1.mp3 stands for the fixture's folder plus that path.
        playlist = writeFile(dir, QStringLiteral("p.pls"), kPlaylist);
    }
    ui::RepairCommand& command() const { return mf.repairCommand(); }
    ui::RepairWindow* window() const { return command().window(); }
    template <typename T>
    T* in(const char* name) const {
        // Null when no child has both this type and this name, so a renamed widget shows up as a
        // crash in the caller and not as a failed comparison.
        return window()->findChild<T*>(QLatin1String(name));
    }
    QTableView* table() const { return in<QTableView>("rows"); }
    // Three lines after the check and six after a search; the tests take the search's part with
    // mid(3) and use the size to see that no search has been counted.
    QStringList summary() const { return in<QLabel>("summary")->text().split(QLatin1Char('\n')); }
    // The table as "entry|track|was|becomes|how", paths under the fixture
    // shortened to "@".
    QStringList rows() const {
        // This rows() reads the repair window's table and hides the one Window has for the main
        // list; that one needs the qualified call, as in saveOverTheLoadedFile.
        const QAbstractItemModel* m = table()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString().replace(dir.path(), QStringLiteral("@"));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Loads, presses Ctrl+R and waits for the window.
    bool open() {
        // Loads on every call, so opening a second time also starts from the file as it is on the
        // disk now and closes a repair window left from the load before.
        load(playlist);
        if (!mf.isVisible()) {
            showActive(mf);
        } else {
            // On a later call the repair window may have been the active one. A shortcut works
            // only in the active window, so Ctrl+R has to wait until the main window is active
            // again.
            mf.activateWindow();
            if (!QTest::qWaitForWindowActive(&mf))
                return false;
        }
        QTest::keyClick(&mf, Qt::Key_R, Qt::ControlModifier);
        // The window appears only when the check that the key starts has ended, hence the long
        // limit; until then window() may be null.
        return QTest::qWaitFor([this] { return window() && window()->isVisible(); }, 10000);
    }
    // Types the folder and presses Enter in the field; waits for the search.
    bool search(const QString& folder) {
        auto* field = in<QLineEdit>("search_folder");
        field->setFocus();
        field->setText(folder);
        QTest::keyClick(field, Qt::Key_Return);
        // Relies on Enter having set the searching state before keyClick returns, or the wait
        // would end at once. True means only that no search is running, not that anything was
        // found.
        return QTest::qWaitFor([this] { return !window()->isSearching(); }, 10000);
    }
    // Takes a row of the table, counted from 0, which is not the entry's number: entry 3 has no
    // row at first, so row 2 is entry 4. The focus matters because the tests press keys on the
    // table next.
    void selectRow(int row) const {
        table()->setFocus();
        table()->setCurrentIndex(table()->model()->index(row, 0));
    }
};

}  // namespace

class TestRepairWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void menuItem();
    void opensAfterTheCheck();
    void tabOrder();
    void searchAndProposal();
    void cancelledSearchChangesNothing();
    void optionsChangeTheTable();
    void chooseAmongCandidates();
    void enterShowsTheEntry();
    void escAndNewLoadClose();
    void saveAsNewFile();
    void saveOverTheLoadedFile();
    void largePlaylistPlannedBeside();
};

void TestRepairWindow::menuItem() {
    RepairedWindow w;
    QAction* item = w.action("repair_paths");
    QVERIFY(w.mf.menuBar()->actions()[1]->menu()->actions().contains(item));
    QCOMPARE(item->text(), QStringLiteral("Исправить пути..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Qt treats a key held by two enabled actions in one window as ambiguous and triggers neither,
    // so a second Ctrl+R would silently disable the command.
    for (QAction* other : w.mf.findChildren<QAction*>()) {
        if (other != item)
            QVERIFY2(!other->shortcuts().contains(item->shortcut()), qPrintable(other->text()));
    }
    QVERIFY(!item->isEnabled());
    w.load(w.playlist);
    QVERIFY(item->isEnabled());
}

void TestRepairWindow::opensAfterTheCheck() {
    RepairedWindow w;
    QVERIFY(w.open());
    QCOMPARE(w.window()->windowTitle(), QStringLiteral("Исправление путей — p.pls"));
    QCOMPARE(w.window()->parentWidget(), &w.mf);
    // The counts add up to 4 of the 5 entries, as the stream is neither a present nor a missing
    // file. The table lists only the three missing ones, so its first column goes 1, 2, 4.
    QCOMPARE(w.summary(),
             (QStringList{QStringLiteral("Записей с файлом: 1"), QStringLiteral("Файлов нет: 3"),
                          QStringLiteral("Путей другой системы: 0")}));
    QCOMPARE(w.rows(),
             (QStringList{QStringLiteral("1|1|old/Artist/1.mp3|old/Artist/1.mp3|не найден"),
                          QStringLiteral("2|2|old/x/2.mp3|old/x/2.mp3|не найден"),
                          QStringLiteral("4|4|gone.mp3|gone.mp3|не найден")}));
    QCOMPARE(w.in<QLineEdit>("search_folder")->text(), QDir::toNativeSeparators(w.dir.path()));
    // One window: the command again shows the same one.
    ui::RepairWindow* first = w.window();
    QTest::keyClick(&w.mf, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return !w.command().isRunning(); }, 10000));
    QCoreApplication::processEvents();
    QCOMPARE(w.window(), first);
    // Hidden children are counted too, so a second window made and not shown would also fail here.
    QCOMPARE(w.mf.findChildren<ui::RepairWindow*>().size(), 1);
}

void TestRepairWindow::tabOrder() {
    RepairedWindow w;
    QVERIFY(w.open());
    // Without an active window there may be no focus widget at all, and the next line reads its
    // name.
    QVERIFY(QTest::qWaitForWindowActive(w.window()));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("search_folder"));
    QStringList seen;
    // There are 12 stops, so the twelfth Tab is back at the search folder and the thirteenth shows
    // that the round starts again. The focus widget is asked for anew each time, as each Tab moves
    // it. The table takes a single stop, so Tab must leave it and not walk through its cells.
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    // The radio buttons are one stop: the arrows move among them.
    QCOMPARE(seen, (QStringList{QStringLiteral("choose_folder"), QStringLiteral("search"),
                                QStringLiteral("replace_from"), QStringLiteral("replace_to"),
                                QStringLiteral("paths_asis"), QStringLiteral("drop_missing"),
                                QStringLiteral("drop_repeats"), QStringLiteral("rows"),
                                QStringLiteral("choose_candidate"), QStringLiteral("save_repaired"),
                                QStringLiteral("close"), QStringLiteral("search_folder"),
                                QStringLiteral("choose_folder")}));
    auto* asis = w.in<QRadioButton>("paths_asis");
    asis->setFocus();
    QTest::keyClick(asis, Qt::Key_Right);
    QVERIFY(w.in<QRadioButton>("paths_relative")->isChecked());
}

// Goes from the folder dialog through the search to the proposed beginning, then clears that
// beginning to see the same file found by its name alone.
void TestRepairWindow::searchAndProposal() {
    RepairedWindow w;
    QVERIFY(w.open());
    // The folder dialog fills the field.
    w.toolkit.folderAnswers << w.dir.filePath(QStringLiteral("music"));
    QTest::keyClick(w.in<QPushButton>("choose_folder"), Qt::Key_Space);
    QCOMPARE(w.toolkit.folderRequests.size(), 1);
    QVERIFY(w.search(w.in<QLineEdit>("search_folder")->text()));
    // The three search counts follow the check's three lines: of the three missing files one is
    // found, one has two candidates and one is nowhere.
    QCOMPARE(w.summary().mid(3),
             (QStringList{QStringLiteral("Найдено: 1 из 3"), QStringLiteral("Неоднозначно: 1"),
                          QStringLiteral("Не найдено: 1")}));
    // The beginning that explains the file found is proposed, and applies.
    QCOMPARE(w.in<QLineEdit>("replace_from")->text(), w.dir.filePath(QStringLiteral("old/Artist")));
    // The proposal is made of full paths although the playlist's are relative. Entry 1, read as
    // old/Artist/1.mp3 under the fixture's folder, has old/Artist replaced by music/new/Artist,
    // and the result is written relative again in the table below.
    QCOMPARE(w.in<QLineEdit>("replace_to")->text(),
             w.dir.filePath(QStringLiteral("music/new/Artist")));
    QCOMPARE(
        w.rows(),
        (QStringList{QStringLiteral("1|1|old/Artist/1.mp3|music/new/Artist/1.mp3|заменой начала"),
                     QStringLiteral("2|2|old/x/2.mp3|old/x/2.mp3|неоднозначно: 2 вариантов"),
                     QStringLiteral("4|4|gone.mp3|gone.mp3|не найден")}));
    // An edit of the beginning is followed once the typing pauses: by name then.
    w.in<QLineEdit>("replace_from")->clear();
    // The new beginning is applied only after a pause, so the row is polled; the path stays the
    // same and only the last column changes.
    QTRY_COMPARE(w.rows().first(),
                 QStringLiteral("1|1|old/Artist/1.mp3|music/new/Artist/1.mp3|по имени"));
    // A folder that is not there is said.
    w.in<QLineEdit>("search_folder")->setText(w.dir.filePath(QStringLiteral("нет")));
    // The message is compared without waiting, so a folder that is not there has to be refused
    // while Enter is being handled.
    QTest::keyClick(w.in<QLineEdit>("search_folder"), Qt::Key_Return);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QVERIFY(w.toolkit.messages[0].text.contains(QStringLiteral("не найдена")));
}

void TestRepairWindow::cancelledSearchChangesNothing() {
    RepairedWindow w;
    QVERIFY(w.open());
    const QStringList before = w.rows();
    auto* field = w.in<QLineEdit>("search_folder");
    field->setText(w.dir.filePath(QStringLiteral("music")));
    QTest::keyClick(field, Qt::Key_Return);
    // No event loop runs between Enter and this line, so the progress dialog must already exist
    // when the key press returns. Its button is then pressed before a result can reach the window.
    auto* progress = w.window()->findChild<QProgressDialog*>(QStringLiteral("search_progress"));
    QVERIFY(progress);
    QCOMPARE(progress->labelText(), QStringLiteral("Поиск файлов..."));
    QCOMPARE(progress->findChild<QPushButton*>()->text(), QStringLiteral("Отмена"));
    QTest::keyClick(progress->findChild<QPushButton*>(), Qt::Key_Space);
    QVERIFY(!w.window()->isSearching());
    // Gives anything the stopped search may still have posted a chance to arrive; a late result
    // would change the rows, add lines to the summary or fill in a beginning.
    QCoreApplication::processEvents();
    QCOMPARE(w.rows(), before);
    QCOMPARE(w.summary().size(), 3);
    QVERIFY(w.in<QLineEdit>("replace_from")->text().isEmpty());
}

void TestRepairWindow::optionsChangeTheTable() {
    RepairedWindow w;
    QVERIFY(w.open());
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    auto* drop = w.in<QCheckBox>("drop_missing");
    drop->setFocus();
    QTest::keyClick(drop, Qt::Key_Space);
    // A dropped entry keeps its row, with the new path empty, so that the user still sees what
    // will go.
    QCOMPARE(w.rows().last(), QStringLiteral("4|4|gone.mp3||не найден, убрана"));
    // Full paths: the present file's row joins the table.
    w.in<QRadioButton>("paths_absolute")->setChecked(true);
    // Entry 3 was never missing, but its path as written changes from here.mp3 to the full one,
    // and the table shows every entry whose text would change.
    QVERIFY(w.rows().contains(QStringLiteral("3|3|here.mp3|@/here.mp3|путь записан иначе")));
}

void TestRepairWindow::chooseAmongCandidates() {
    RepairedWindow w;
    QVERIFY(w.open());
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    w.selectRow(1);
    // The answer is an index from 0 into the candidates, so 1 picks the second, music/b/x/2.mp3.
    // The candidates are offered as full paths, while the table then shows the chosen one relative
    // to the playlist.
    w.toolkit.choiceAnswers << 1;
    QTest::keyClick(w.table(), Qt::Key_Return);
    QCOMPARE(w.toolkit.choices.size(), 1);
    QCOMPARE(w.toolkit.choices[0].items,
             (QStringList{w.dir.filePath(QStringLiteral("music/a/x/2.mp3")),
                          w.dir.filePath(QStringLiteral("music/b/x/2.mp3"))}));
    QCOMPARE(w.rows()[1], QStringLiteral("2|2|old/x/2.mp3|music/b/x/2.mp3|выбран вручную"));
    // «Выбрать...» on a row that is not ambiguous asks nothing; a cancel keeps the row.
    w.selectRow(0);
    QTest::keyClick(w.in<QPushButton>("choose_candidate"), Qt::Key_Space);
    QCOMPARE(w.toolkit.choices.size(), 1);
    // A new search forgets the choice made by hand: row 1 is ambiguous again and can be asked
    // about once more. No answer is queued for that second question, which counts as a cancel.
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    w.selectRow(1);
    QTest::keyClick(w.in<QPushButton>("choose_candidate"), Qt::Key_Space);
    QCOMPARE(w.toolkit.choices.size(), 2);
    QVERIFY(w.rows()[1].endsWith(QStringLiteral("неоднозначно: 2 вариантов")));
}

void TestRepairWindow::enterShowsTheEntry() {
    RepairedWindow w;
    QVERIFY(w.open());
    // No search has run, so no row has candidates and Enter goes to the main list instead of
    // asking. Entry 4 is row 3 there, counted from 0.
    w.selectRow(2);  // entry 4
    QTest::keyClick(w.table(), Qt::Key_Return);
    QCOMPARE(w.list()->currentIndex().row(), 3);
    QVERIFY(w.toolkit.choices.isEmpty());
}

void TestRepairWindow::escAndNewLoadClose() {
    RepairedWindow w;
    QVERIFY(w.open());
    // The QPointer turns null only when the window is destroyed, so each of the three endings must
    // delete it and not merely hide it. The deletion may come later through the event loop, hence
    // the polling.
    QPointer<ui::RepairWindow> window = w.window();
    QTest::keyClick(w.table(), Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QVERIFY(w.open());
    window = w.window();
    // The plan belongs to the list it was made from, so loading closes the window even when the
    // file is the same.
    w.load(w.playlist);
    QTRY_VERIFY(!window);
    QVERIFY(w.open());
    window = w.window();
    QTest::keyClick(w.in<QPushButton>("close"), Qt::Key_Space);
    QTRY_VERIFY(!window);
}

void TestRepairWindow::saveAsNewFile() {
    RepairedWindow w;
    QVERIFY(w.open());
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    // A folder of its own makes every relative path change: from out, here.mp3 has to be written
    // as ../here.mp3. Saved beside the playlist, the new file could not show whether paths are
    // worked out again.
    QVERIFY(QDir(w.dir.path()).mkdir(QStringLiteral("out")));
    // The dialog suggests a PLS, and the name given ends in .m3u8; the content below shows that
    // the name decides the format. Entries without a repair keep their old target, so old/x/2.mp3
    // becomes ../old/x/2.mp3, and the stream's address is left alone.
    const QString target = w.dir.filePath(QStringLiteral("out/new.m3u8"));
    w.toolkit.saveAnswers << target;
    QTest::keyClick(w.in<QPushButton>("save_repaired"), Qt::Key_Space);
    QTRY_VERIFY(!w.window()->isSaving());
    QCOMPARE(w.toolkit.saves.size(), 1);
    QCOMPARE(w.toolkit.saves[0].suggestedPath, w.dir.filePath(QStringLiteral("p — исправлен.pls")));
    QVERIFY(w.toolkit.saves[0].filters.first().contains(QStringLiteral("*.pls")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Relative paths are written from the new folder; the original is kept.
    QCOMPARE(file.readAll(), QByteArray("#EXTM3U\n#EXTINF:-1,Один\n../music/new/Artist/1.mp3\n"
                                        "#EXTINF:-1,Два\n../old/x/2.mp3\n#EXTINF:-1,Здесь\n"
                                        "../here.mp3\n#EXTINF:-1,Нет\n../gone.mp3\n"
                                        "#EXTINF:-1,Радио\nhttp://radio.example/live\n"));
    QFile original(w.playlist);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), kPlaylist);
    QVERIFY(w.toolkit.messages.isEmpty());
    // A folder that is not there: said once the save is done.
    w.toolkit.saveAnswers << w.dir.filePath(QStringLiteral("нет/new.pls"));
    QTest::keyClick(w.in<QPushButton>("save_repaired"), Qt::Key_Space);
    QTRY_VERIFY(!w.window()->isSaving());
    QCOMPARE(w.toolkit.messages.size(), 1);
    QVERIFY(w.toolkit.messages[0].text.startsWith(QStringLiteral("Не удалось сохранить файл")));
}

void TestRepairWindow::saveOverTheLoadedFile() {
    RepairedWindow w;
    QVERIFY(w.open());
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    w.in<QCheckBox>("drop_missing")->setChecked(true);
    // Another format over it is refused; a No keeps it.
    const QString link = w.dir.filePath(QStringLiteral("link.csv"));
    // The link has a CSV name but leads to the loaded file, so the refusal must come from
    // comparing the files themselves and not their names.
    QVERIFY(QFile::link(w.playlist, link));
    // In one dialog: another format over it refused, then a No keeps it, then
    // a cancel.
    w.toolkit.saveAnswers << link << w.playlist << QString();
    // One answer is enough for three names: the link is refused before any question, the
    // playlist's own name asks and gets this No, and the empty name cancels the dialog.
    w.toolkit.questionAnswers << false;
    QTest::keyClick(w.in<QPushButton>("save_repaired"), Qt::Key_Space);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QVERIFY(w.toolkit.messages[0].text.contains(QStringLiteral("только список PLS")));
    QCOMPARE(w.toolkit.questions.size(), 1);
    QVERIFY(!w.window()->isSaving());
    // The two changed entries are entry 1, with its new path, and entry 4, dropped as missing. The
    // two lines that are not kept fit entry 4's File4 and Title4. Entry 2 is still ambiguous and
    // does not count.
    QCOMPARE(w.toolkit.questions[0].text,
             QStringLiteral("Заменить загруженный файл «%1» исправленным списком? Изменится "
                            "записей: 2. Строк, которые не сохранятся: 2.")
                 .arg(QDir::toNativeSeparators(w.playlist)));
    // Changed on the disk since the load: not saved over, the change kept.
    const QByteArray changed = kPlaylist + "File9=new.mp3\n";
    writeFile(w.dir, QFileInfo(w.playlist).fileName(), changed);
    w.toolkit.saveAnswers << w.playlist;
    w.toolkit.questionAnswers << true;
    QTest::keyClick(w.in<QPushButton>("save_repaired"), Qt::Key_Space);
    QTRY_VERIFY(!w.window()->isSaving());
    QCOMPARE(w.toolkit.messages.size(), 2);
    // Index 1, because the refusal of the other format is still the first message; the list is not
    // cleared in between.
    QCOMPARE(w.toolkit.messages[1].text,
             QStringLiteral("Не удалось сохранить файл «%1»: файл изменился на диске после "
                            "загрузки; загрузите его снова, ничего не записано.")
                 .arg(QDir::toNativeSeparators(w.playlist)));
    QFile kept(w.playlist);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), changed);
    kept.close();
    // Loaded again, with the window opened anew on that load, it is saved over.
    QVERIFY(w.open());
    QVERIFY(w.search(w.dir.filePath(QStringLiteral("music"))));
    // The option has to be set again, as this is a new window that did not take it over from the
    // closed one.
    w.in<QCheckBox>("drop_missing")->setChecked(true);
    QPointer<ui::RepairWindow> window = w.window();
    w.toolkit.saveAnswers << w.playlist;
    w.toolkit.questionAnswers << true;
    QTest::keyClick(w.in<QPushButton>("save_repaired"), Qt::Key_Space);
    // Replaced and loaded again: the window closes with the new load.
    QTRY_VERIFY(!window);
    // Entries 1, 2, 3 and 5 are left and numbered anew, so the radio goes from 5 to 4 and the
    // empty row before the count follows it. The File9 added above names a file that is not there
    // either, so it is dropped along with gone.mp3.
    QCOMPARE(w.Window::rows().mid(3, 2),
             (QStringList{QStringLiteral(" 4|Радио|-1 сек."), QStringLiteral("||")}));
    QFile file(w.playlist);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.contains("File1=music/new/Artist/1.mp3\n"));
    QVERIFY(!written.contains("gone.mp3"));
}

// A large playlist is planned beside the window, which shows the last plan
// meanwhile and follows once the new one is made.
void TestRepairWindow::largePlaylistPlannedBeside() {
    // Must stay large enough for the plan to be made beside the window; with a short list the new
    // plan could be ready at once and the isPlanning() check below would fail.
    constexpr int kEntries = 25000;
    RepairedWindow w;
    QByteArray big = "[playlist]\n";
    for (int n = 1; n <= kEntries; ++n)
        big += "File" + QByteArray::number(n) + "=gone/" + QByteArray::number(n) + ".mp3\n";
    // open() loads whatever playlist names, so replacing the member is enough to send the large
    // list through the usual steps.
    w.playlist = writeFile(w.dir, QStringLiteral("big.pls"), big);
    QVERIFY(w.open());
    QTRY_COMPARE_WITH_TIMEOUT(w.table()->model()->rowCount(), kEntries, 20000);
    auto* drop = w.in<QCheckBox>("drop_missing");
    drop->setFocus();
    QTest::keyClick(drop, Qt::Key_Space);
    // Checked straight after the key press, before events are handled, so the state must be set
    // while the checkbox is being toggled. The row read next still has the text of the earlier
    // plan.
    QVERIFY(w.window()->isPlanning());
    const QModelIndex last = w.table()->model()->index(kEntries - 1, 4);
    QCOMPARE(last.data().toString(), QStringLiteral("не найден"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window()->isPlanning(), 20000);
    // The index is taken again, since the new plan may have reset the model and left the earlier
    // one invalid.
    QCOMPARE(w.table()->model()->index(kEntries - 1, 4).data().toString(),
             QStringLiteral("не найден, убрана"));
    QCOMPARE(w.summary().last(), QStringLiteral("Путей другой системы: 0"));
}

KORVELIN_GUI_TEST_MAIN(TestRepairWindow)
#include "test_repair_window.moc"
