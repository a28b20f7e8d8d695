// The check of the loaded playlist from the main window: its menu item, the
// work off the window's thread with its progress and cancel, the one report
// window, the marks in the list and the way from a finding to its row.

#include "blocking_stat.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"
#include "memory_limit.h"

#include "entries/playlist_check.h"
#include "playlist/file_names.h"
#include "playlist/playlist_file.h"
#include "qt_toolkit/findings_model.h"
#include "qt_toolkit/findings_view.h"
#include "qt_toolkit/qt_list_view.h"
#include "ui/check_command.h"
#include "ui/check_window.h"
#include "ui/design.h"
#include "ui/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace korvelin;
using korvelin::entries::FindingKind;
using korvelin::testing::showActive;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

namespace {

// A stray title line first, so that the list's rows are not the entries'
// numbers: entry 1's file is there, entry 2's is missing, entry 3 names a
// folder, entry 4 is a stream, entry 5 has no title and so no row.
const QByteArray kPlaylist =
    "[playlist]\nTitle=stray\nFile1=here.mp3\nTitle1=Здесь\nFile2=нет.mp3\nTitle2=Нет\n"
    "File3=folder\nTitle3=Папка\nFile4=http://radio.example/live\nTitle4=Радио\n"
    "File5=gone.mp3\nNumberOfEntries=5\nVersion=2\n";

// The list rows of the entries above: the stray title is row 0.
constexpr int kRowOfEntry2 = 2;
constexpr int kRowOfEntry3 = 3;

// A check that holds until it is cancelled or let go, as a long one does. Its
// state is shared with the job, which a stop leaves to end by itself.
struct HeldCheck {
    struct State {
        std::atomic<bool> release{false};
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> started{false};
        std::atomic<ui::WorkProgress*> reported{nullptr};  // where the check reports to
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool started() const { return state->started; }
    bool sawCancel() const { return state->sawCancel; }
    void release() const { state->release = true; }
    ui::WorkProgress* reported() const { return state->reported; }

    ui::CheckJob job() const {
        return [state = state](const ui::CheckRequest& request, const std::atomic<bool>& cancel,
                               ui::WorkProgress& progress) {
            // A quarter of the entries looked at.
            progress.setSteps(1, 4);
            state->reported = &progress;
            state->started = true;
            while (!cancel && !state->release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state->sawCancel = cancel.load();
            return cancel ? ui::CheckOutcome{} : ui::runCheck(request, cancel, progress);
        };
    }
};

struct CheckedWindow : Window {
    QTemporaryDir dir;
    QString playlist;

    CheckedWindow() {
        QDir(dir.path()).mkpath(QStringLiteral("folder"));
        writeFile(dir, QStringLiteral("here.mp3"), {});
        playlist = writeFile(dir, QStringLiteral("list.pls"), kPlaylist);
    }
    ui::CheckCommand& command() const { return mf.checkCommand(); }
    ui::CheckWindow* report() const { return command().window(); }
    QAction* checkItem() const { return action("check_list"); }
    QProgressDialog* progress() const { return mf.findChild<QProgressDialog*>(); }

    // Runs the command on a check that holds, and waits until it has started.
    bool startHeld(HeldCheck& held) {
        command().runner().setJob(held.job());
        checkItem()->trigger();
        return QTest::qWaitFor([&] { return held.started(); });
    }
    // Runs the command and waits for its end.
    bool check() {
        QSignalSpy done(&command().runner(), &ui::CheckRunner::finished);
        checkItem()->trigger();
        return done.wait(10000);
    }
    QStringList summary() const {
        return report()
            ->findChild<QLabel*>(QStringLiteral("summary"))
            ->text()
            .split(QLatin1Char('\n'));
    }
    // The findings shown, as "line|entry|what|number in the list".
    QStringList findings() const {
        const QAbstractItemModel* m = report()->findingsView()->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(); ++row)
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(m->index(row, 0).data().toString(), m->index(row, 1).data().toString(),
                            m->index(row, 2).data().toString(),
                            m->index(row, qt_toolkit::FindingsModel::ListColumn).data().toString());
        return out;
    }
    // The rows with a mark, each as "row: tip".
    QStringList marks() const {
        const QAbstractItemModel* m = list()->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex number = m->index(row, 0);
            if (number.data(Qt::DecorationRole).isValid())
                out << QStringLiteral("%1: %2").arg(row).arg(
                    number.data(Qt::ToolTipRole).toString());
        }
        return out;
    }
    QString missingMark(int row, const QString& file) const {
        return QStringLiteral("%1: Файл не найден: %2").arg(row).arg(dir.filePath(file));
    }
    // Activates the first finding of a kind with Enter.
    void enterOn(FindingKind kind) const {
        qt_toolkit::FindingsView* view = report()->findingsView();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->findingsModel()->finding(row).kind == kind) {
                view->setCurrentIndex(view->model()->index(row, 0));
                QTest::keyClick(view, Qt::Key_Return);
                return;
            }
        }
        qFatal("no such finding");
    }
};

// A window whose playlist names a file on a share that went away: the real
// check, but its stat does not answer for that file until let go.
struct HungWindow : CheckedWindow {
    testing::BlockingStat stat{"hung"};
    QString hung;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    HungWindow() {
        hung = writeFile(dir, QStringLiteral("hung.pls"),
                         "[playlist]\nFile1=here.mp3\nTitle1=Здесь\n"
                         "File2=share/hung.mp3\nTitle2=Где-то\n");
        command().runner().setJob([call = stat.call(), ended = ended](
                                      const ui::CheckRequest& request,
                                      const std::atomic<bool>& cancel, ui::WorkProgress& progress) {
            ui::CheckOutcome out = ui::runCheckWithStat(request, cancel, progress, call);
            *ended = true;
            return out;
        });
    }
    // Starts the check of the hung playlist and waits until its stat hangs.
    bool startHung() {
        load(hung);
        checkItem()->trigger();
        return stat.waitUntilHeld();
    }
    // Lets the stat go and waits until the check left behind has ended.
    bool letGo() {
        stat.release();
        return QTest::qWaitFor([this] { return ended->load(); });
    }
};

}  // namespace

class TestMainWindowCheck : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void menuItem();
    void enabledOnlyWhileLoaded();
    void report();
    void numbersOfTheList();
    void reportOverTheMainWindow();
    void fileNamedThroughALink();
    void oneWindowAtATime();
    void anotherFileClosesTheReport();
    void marksAndTheirTip();
    void refusedPathsAreMarked();
    void tipsWhileTheReportIsActive();
    void marksKeepNumbersAligned();
    void marksGoWithTheNextLoad();
    void enterShowsTheEntrysRow();
    void enterAfterANewLoad();
    void checksWhatWasLoaded();
    void fileGoneSinceTheLoad();
    void outOfMemory();
    void nameOfBytes();
    void progressAppearsAndCancels();
    void loadStopsTheCheck();
    void closingStopsTheCheck();
    void nothingWaitsOnAHungStat_data();
    void nothingWaitsOnAHungStat();
    void programEndsWhileAStatHangs();
};

void TestMainWindowCheck::menuItem() {
    Window w;
    const QList<QAction*> bar = w.mf.menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[1]->text(), QStringLiteral("Сервис"));
    QAction* item = w.action("check_list");
    QVERIFY(bar[1]->menu()->actions().contains(item));
    QCOMPARE(item->text(), QStringLiteral("Проверить список..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    // No other command of the window answers to that key.
    for (QAction* other : w.mf.findChildren<QAction*>()) {
        if (other != item)
            QVERIFY2(!other->shortcuts().contains(item->shortcut()), qPrintable(other->text()));
    }
}

void TestMainWindowCheck::enabledOnlyWhileLoaded() {
    CheckedWindow w;
    QVERIFY(!w.checkItem()->isEnabled());
    w.load(QString());
    QVERIFY(!w.checkItem()->isEnabled());
    w.load(w.dir.filePath(QStringLiteral("нет.pls")));
    QVERIFY(!w.checkItem()->isEnabled());
    // Not even its key starts it then.
    showActive(w.mf);
    QTest::keyClick(&w.mf, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!w.command().isRunning());
    QVERIFY(!w.report());

    w.load(w.playlist);
    QVERIFY(w.checkItem()->isEnabled());
    // A failed load later leaves the loaded playlist, and the item, as they were.
    w.load(w.dir.filePath(QStringLiteral("нет.pls")));
    QVERIFY(w.checkItem()->isEnabled());
    QSignalSpy done(&w.command().runner(), &ui::CheckRunner::finished);
    QTest::keyClick(&w.mf, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(done.wait(10000));
    QVERIFY(w.report());
}

void TestMainWindowCheck::fileNamedThroughALink() {
    // link -> real/lists: link/../up.pls is real/up.pls, beside real/a.mp3.
    CheckedWindow w;
    const QDir dir(w.dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("real/lists")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real/lists")),
                        dir.filePath(QStringLiteral("link"))));
    writeFile(w.dir, QStringLiteral("real/a.mp3"), {});
    writeFile(w.dir, QStringLiteral("real/up.pls"), "[playlist]\nFile1=a.mp3\nTitle1=A\n");
    showActive(w.mf);
    w.load(dir.filePath(QStringLiteral("link/../up.pls")));
    QCOMPARE(w.rows().size(), 1);
    // The check reads the file the list read, and finds its entry beside it.
    QVERIFY(w.check());
    QVERIFY(w.report());
    QCOMPARE(w.findings(), QStringList());
    QCOMPARE(w.summary().first(), QStringLiteral("Записей: 1"));
    QCOMPARE(w.toolkit.messages.size(), 0);
}

void TestMainWindowCheck::report() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    const QStringList rows = w.rows();
    QVERIFY(w.check());
    QVERIFY(w.report()->isVisible());
    QCOMPARE(w.report()->windowTitle(), QStringLiteral("Проверка списка — list.pls"));
    QCOMPARE(w.summary(),
             (QStringList{QStringLiteral("Записей: 5"), QStringLiteral("Треков в списке: 5"),
                          QStringLiteral("Файлов на месте: 1"), QStringLiteral("Файлов нет: 3"),
                          QStringLiteral("Потоков и адресов: 1"),
                          QStringLiteral("Путей другой системы: 0"), QStringLiteral("Повторов: 0"),
                          QStringLiteral("Замечаний: 5"),
                          QStringLiteral("Другие программы прочтут иначе: 0"),
                          QStringLiteral("Кодировка: UTF-8"), QStringLiteral("Концы строк: LF")}));
    // The stray title is the list's track 1, so each entry is one more there.
    QCOMPARE(w.findings(),
             (QStringList{
                 QStringLiteral("2||Строка не распознана|"), QStringLiteral("5|2|Файл не найден|3"),
                 QStringLiteral("7|3|Папка вместо файла|4"), QStringLiteral("11|5|Файл не найден|"),
                 QStringLiteral("11|5|Нет названия|")}));
    // Its progress went through every entry; the entries were the load's.
    const ui::WorkProgress& progress = w.command().runner().progress();
    QCOMPARE(progress.reading.bytesRead.load(), qint64{0});
    QVERIFY(progress.stepsTotal > 0);
    QCOMPARE(progress.stepsDone.load(), progress.stepsTotal.load());
    // The check reads and changes nothing of the window's own.
    QCOMPARE(w.rows(), rows);
    QVERIFY(w.mf.state().loaded);
    QVERIFY(w.toolkit.messages.isEmpty());
}

// Keys in another letter case: the list takes no title from "title1", so the
// entries after it are one less in the list than in the keys.
void TestMainWindowCheck::numbersOfTheList() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(writeFile(w.dir, QStringLiteral("case.pls"),
                     "[playlist]\nFile1=here.mp3\ntitle1=Первый\nFile2=нет.mp3\nTitle2=Второй\n"
                     "NumberOfEntries=2\nVersion=2\n"));
    QCOMPARE(w.rows().size(), 4);  // the track, a separator and the two summary rows
    QVERIFY(w.check());
    QCOMPARE(w.summary().mid(0, 2),
             (QStringList{QStringLiteral("Записей: 2"), QStringLiteral("Треков в списке: 1")}));
    QCOMPARE(w.findings(), (QStringList{QStringLiteral("3|1|Ключ в другом регистре|"),
                                        QStringLiteral("4|2|Файл не найден|1")}));
    // The number there is the one the list shows in its first column.
    QCOMPARE(w.list()->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("1"));

    // Enter on entry 1 says why it is not in the list, and moves nothing.
    QVERIFY(QTest::qWaitForWindowActive(w.report()));
    w.enterOn(FindingKind::KeyInOtherCase);
    QVERIFY(!w.list()->selectionModel()->hasSelection());
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Information);
    QCOMPARE(w.toolkit.messages.first().text,
             QStringLiteral("Запись 1 не показана в списке: её название в строке 3 начинается "
                            "не с «Title» (ключ в другом регистре или с пробелом впереди), а "
                            "список берёт названия только из строк, которые начинаются так."));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w.report()));
    // Entry 2 is the list's row 0.
    w.enterOn(FindingKind::FileNotFound);
    QCOMPARE(w.list()->currentIndex().row(), 0);
}

void TestMainWindowCheck::reportOverTheMainWindow() {
    CheckedWindow w;
    showActive(w.mf);
    w.mf.move(80, 60);
    w.load(w.playlist);
    QVERIFY(w.check());
    const QRect free = w.mf.screen()->availableGeometry();
    QCOMPARE(w.report()->pos(),
             ui::placeOver(w.report()->frameGeometry().size(), w.mf.frameGeometry(), free));
    // No larger than the screen's free area, as far as its controls allow.
    const QSize room = free.size().expandedTo(w.report()->minimumSizeHint());
    QVERIFY(w.report()->width() <= room.width() && w.report()->height() <= room.height());
    // A report shown again stays where the user left it.
    w.report()->move(free.topLeft() + QPoint(5, 7));
    QVERIFY(w.check());
    QCOMPARE(w.report()->pos(), free.topLeft() + QPoint(5, 7));
}

void TestMainWindowCheck::anotherFileClosesTheReport() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    QVERIFY(w.check());
    QPointer<ui::CheckWindow> report = w.report();
    // A failed load leaves the list, and so the report.
    w.load(w.dir.filePath(QStringLiteral("нет.pls")));
    QVERIFY(report && report->isVisible());
    // Through a link the same file is no other list: enterAfterANewLoad goes on there.
    const QString link = w.dir.filePath(QStringLiteral("link.pls"));
    QVERIFY(QFile::link(w.playlist, link));
    w.load(link);
    QVERIFY(report && report->isVisible());

    w.load(writeFile(w.dir, QStringLiteral("other.pls"), "[playlist]\nFile1=here.mp3\nTitle1=A\n"));
    QVERIFY(!report || !report->isVisible());
    QVERIFY(!w.report());
    QCOMPARE(w.marks(), QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!report);
    // The next check opens a report on the new file.
    QVERIFY(w.check());
    QCOMPARE(w.report()->windowTitle(), QStringLiteral("Проверка списка — other.pls"));
}

void TestMainWindowCheck::oneWindowAtATime() {
    CheckedWindow w;
    w.load(w.playlist);
    QVERIFY(w.check());
    QPointer<ui::CheckWindow> first = w.report();
    QCOMPARE(w.summary().at(3), QStringLiteral("Файлов нет: 3"));
    QCOMPARE(w.marks().size(), 2);
    // A file put in place since: the command again checks anew, into the same window.
    writeFile(w.dir, QStringLiteral("нет.mp3"), {});
    QVERIFY(w.check());
    QCOMPARE(w.report(), first.data());
    QCOMPARE(w.summary().at(3), QStringLiteral("Файлов нет: 2"));
    QCOMPARE(w.marks(), QStringList{w.missingMark(kRowOfEntry3, QStringLiteral("folder"))});
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget* widget) { return qobject_cast<ui::CheckWindow*>(widget); }),
             1);

    // Once closed, the command opens a new one.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(w.check());
    QVERIFY(w.report() && w.report()->isVisible());
}

void TestMainWindowCheck::marksAndTheirTip() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    const QStringList rows = w.rows();
    QVERIFY(w.check());
    // A folder in place of a file is marked as a missing file is.
    QCOMPARE(w.marks(), (QStringList{w.missingMark(kRowOfEntry2, QStringLiteral("нет.mp3")),
                                     w.missingMark(kRowOfEntry3, QStringLiteral("folder"))}));
    QCOMPARE(w.rows(), rows);

    // The view offers the tip on any cell of the row, however short its text.
    qt_toolkit::QtListView* list = w.list();
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QModelIndex title = list->model()->index(kRowOfEntry2, 1);
    const QPoint at = list->visualRect(title).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Файл не найден: ") + w.dir.filePath(QStringLiteral("нет.mp3")));
    QToolTip::hideText();
}

// A path stat is refused (EACCES) is marked as a missing file is, with a tip
// that says so; the stand-in refuses it whoever runs the test.
void TestMainWindowCheck::refusedPathsAreMarked() {
    CheckedWindow w;
    const QString refusing = writeFile(w.dir, QStringLiteral("refusing.pls"),
                                       "[playlist]\nFile1=locked/a.mp3\nTitle1=Закрыто\n"
                                       "File2=here.mp3\nTitle2=Здесь\nFile3=нет.mp3\nTitle3=Нет\n");
    w.command().runner().setJob([](const ui::CheckRequest& request,
                                   const std::atomic<bool>& cancel, ui::WorkProgress& progress) {
        return ui::runCheckWithStat(request, cancel, progress,
                                    [](const char* path, struct stat* info) {
                                        if (QByteArrayView(path).contains("/locked/")) {
                                            errno = EACCES;
                                            return -1;
                                        }
                                        return ::stat(path, info);
                                    });
    });
    w.load(refusing);
    QVERIFY(w.check());
    QVERIFY(w.findings().contains(QStringLiteral("2|1|Нет доступа|1")));
    QCOMPARE(w.marks(),
             (QStringList{QStringLiteral("0: Нет доступа: ") +
                              w.dir.filePath(QStringLiteral("locked/a.mp3")),
                          w.missingMark(2, QStringLiteral("нет.mp3"))}));
}

// Qt shows tips over the active window only; the report is the active one
// while the user moves the mouse from it to the list.
void TestMainWindowCheck::tipsWhileTheReportIsActive() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    QVERIFY(w.check());
    QVERIFY(QTest::qWaitForWindowActive(w.report()));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    qt_toolkit::QtListView* list = w.list();
    const QPoint at = list->visualRect(list->model()->index(kRowOfEntry2, 1)).center();
    QTest::mouseMove(list->viewport(), at);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Файл не найден: ") + w.dir.filePath(QStringLiteral("нет.mp3")));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w.report()));
    QToolTip::hideText();
}

// Every number leaves the room of the mark while some row has one, so that the
// numbers of rows with and without a mark stand in one column.
void TestMainWindowCheck::marksKeepNumbersAligned() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    qt_toolkit::QtListView* list = w.list();
    // What a cell takes beside its text: the mark's room and the margins.
    const auto besideText = [list](int row) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        option.decorationSize = QSize(icon, icon);
        const QModelIndex number = list->model()->index(row, 0);
        return list->itemDelegate()->sizeHint(option, number).width() -
               list->fontMetrics().horizontalAdvance(number.data().toString());
    };
    const int plain = besideText(1);
    QCOMPARE(besideText(kRowOfEntry2), plain);
    QVERIFY(w.check());
    QVERIFY(w.list()->model()->index(kRowOfEntry2, 0).data(Qt::DecorationRole).isValid());
    const int marked = besideText(kRowOfEntry2);
    QVERIFY2(marked > plain, qPrintable(QStringLiteral("%1, %2").arg(marked).arg(plain)));
    QCOMPARE(besideText(1), marked);
    QCOMPARE(besideText(0), marked);
    // The next load has no marks, and no room for them.
    w.load(w.playlist);
    QCOMPARE(besideText(kRowOfEntry2), plain);
}

void TestMainWindowCheck::marksGoWithTheNextLoad() {
    CheckedWindow w;
    w.load(w.playlist);
    QVERIFY(w.check());
    QCOMPARE(w.marks().size(), 2);
    w.load(w.playlist);
    QVERIFY(w.marks().isEmpty());
}

void TestMainWindowCheck::enterShowsTheEntrysRow() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    QVERIFY(w.check());
    QVERIFY(QTest::qWaitForWindowActive(w.report()));

    w.enterOn(FindingKind::FolderNotFile);
    const QModelIndexList selected = w.list()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), kRowOfEntry3);
    QCOMPARE(w.list()->currentIndex().row(), kRowOfEntry3);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w.mf));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.list()));
    QVERIFY(w.report()->isVisible());

    // A line of no entry moves nothing; an entry the list shows in no row says why.
    w.enterOn(FindingKind::UnrecognisedLine);
    QVERIFY(w.toolkit.messages.isEmpty());
    w.enterOn(FindingKind::NoTitle);
    QCOMPARE(w.list()->selectionModel()->selectedRows().first().row(), kRowOfEntry3);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Information);
    QVERIFY(w.toolkit.messages.first().text.startsWith(
        QStringLiteral("Запись 5 не показана в списке: у неё нет строки названия")));
}

void TestMainWindowCheck::enterAfterANewLoad() {
    CheckedWindow w;
    w.load(w.playlist);
    QVERIFY(w.check());
    w.load(w.playlist);
    // The report stays, but its entries are of the load before.
    QVERIFY(w.report()->isVisible());
    w.enterOn(FindingKind::FileNotFound);
    QVERIFY(!w.list()->selectionModel()->hasSelection());
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Information);
    QVERIFY(w.toolkit.messages.first().text.contains(QStringLiteral("проверьте его ещё раз")));
}

// The check is of the entries the load read, beside the rows the list shows;
// what the file became on the disk since comes with the next load. The files
// the entries name are looked for when the check runs.
void TestMainWindowCheck::checksWhatWasLoaded() {
    CheckedWindow w;
    w.load(w.playlist);
    const QStringList rows = w.rows();
    QVERIFY(w.check());
    QCOMPARE(w.marks().size(), 2);
    const QStringList marks = w.marks();
    // One more entry, whose file is missing too.
    writeFile(w.dir, QStringLiteral("list.pls"), kPlaylist + "File6=more.mp3\nTitle6=Ещё\n");
    QVERIFY(w.check());
    QCOMPARE(w.summary().first(), QStringLiteral("Записей: 5"));
    QCOMPARE(w.marks(), marks);
    QCOMPARE(w.rows(), rows);
    w.enterOn(FindingKind::FileNotFound);
    QVERIFY(w.list()->selectionModel()->hasSelection());
    QVERIFY(w.toolkit.messages.isEmpty());
    // The file of entry 2 put where it belongs is found by the next check.
    writeFile(w.dir, QStringLiteral("нет.mp3"), {});
    QVERIFY(w.check());
    QCOMPARE(w.marks().size(), 1);
    QVERIFY(QFile::remove(w.dir.filePath(QStringLiteral("нет.mp3"))));

    // Loaded again, the file is the one checked.
    w.load(w.playlist);
    QVERIFY(w.check());
    QCOMPARE(w.summary().first(), QStringLiteral("Записей: 6"));
    QCOMPARE(w.marks().size(), 3);
}

// The playlist's file gone since the load: its entries are checked all the same.
void TestMainWindowCheck::fileGoneSinceTheLoad() {
    CheckedWindow w;
    w.load(w.playlist);
    QVERIFY(w.check());
    const QStringList findings = w.findings();
    const QStringList marks = w.marks();
    QVERIFY(QFile::remove(w.playlist));
    QVERIFY(w.check());
    QVERIFY(w.toolkit.messages.isEmpty());
    QCOMPARE(w.findings(), findings);
    QCOMPARE(w.marks(), marks);
}

void TestMainWindowCheck::outOfMemory() {
#ifdef KORVELIN_SANITIZER_ALLOCATOR
    QSKIP("the sanitizer's allocator reports a failed allocation instead of failing it");
#else
    // Short entries in a deep folder: little for the list, and some 200 MB of
    // cleaned paths and findings for the check, which may grow the process by
    // 128 MB only.
    CheckedWindow w;
    const QString deep = w.dir.filePath(QString(200, QLatin1Char('d')));
    QVERIFY(QDir().mkpath(deep));
    QByteArray bytes = "[playlist]\nTitle1=a\n";
    for (int i = 1; i <= 600000; ++i)
        bytes += "File" + QByteArray::number(i) + "=a\n";
    QFile file(deep + QStringLiteral("/big.pls"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    bytes = QByteArray();
    w.load(file.fileName());
    w.command().runner().setJob([](const ui::CheckRequest& request, const std::atomic<bool>& cancel,
                                   ui::WorkProgress& progress) {
        return withAddressSpaceLimit(rlim_t{128} << 20,
                                     [&] { return ui::runCheck(request, cancel, progress); });
    });
    QVERIFY(w.check());
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
    QVERIFY2(w.toolkit.messages.first().text.startsWith(QStringLiteral("Не хватает памяти")),
             qPrintable(w.toolkit.messages.first().text));
    QVERIFY(!w.report());
    // The window goes on: the next check of a file that fits reports.
    w.command().runner().setJob(ui::runCheck);
    w.load(w.playlist);
    QVERIFY(w.check());
    QVERIFY(w.report());
#endif
}

void TestMainWindowCheck::nameOfBytes() {
    // A playlist named by bytes that are no UTF-8, as the command line gives it.
    CheckedWindow w;
    const QByteArray name = QFile::encodeName(w.dir.path()) + "/list\xff.pls";
    // QTemporaryDir cannot name it to remove it.
    const auto removed = qScopeGuard([&name] { ::unlink(name.constData()); });
    {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, kPlaylist.constData(), static_cast<std::size_t>(kPlaylist.size())),
                 static_cast<ssize_t>(kPlaylist.size()));
        ::close(fd);
    }
    w.mf.loadFile(playlist::nameFromBytes(name));
    QCOMPARE(w.toolkit.messages.size(), 0);
    QCOMPARE(w.mf.state().track_cnt, 5);
    QVERIFY(w.check());
    QCOMPARE(w.toolkit.messages.size(), 0);
    QVERIFY(w.report());
    QVERIFY(w.findings().contains(QStringLiteral("5|2|Файл не найден|3")));
}

void TestMainWindowCheck::progressAppearsAndCancels() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    QVERIFY(w.check());
    const QStringList findings = w.findings();
    const QStringList marks = w.marks();

    HeldCheck held;
    QSignalSpy done(&w.command().runner(), &ui::CheckRunner::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(w.startHeld(held));
    // Half a second passes before the dialog shows; the window goes on meanwhile.
    const bool early = clock.elapsed() < 400;
    if (early)
        QVERIFY(!w.progress() || !w.progress()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.progress() && w.progress()->isVisible(), 5000);
    QProgressDialog* progress = w.progress();
    QCOMPARE(progress->labelText(), QStringLiteral("Проверка списка..."));
    // Titled with the menu item's name, and wide enough for it beside a window
    // manager's buttons, as the save's progress is.
    QCOMPARE(progress->windowTitle() + QStringLiteral("..."), w.checkItem()->text());
    QVERIFY(progress->width() >=
            progress->fontMetrics().horizontalAdvance(progress->windowTitle()) +
                6 * progress->fontMetrics().height());
    QCOMPARE(progress->accessibleName(), QStringLiteral("Проверка списка"));
    QCOMPARE(progress->findChild<QPushButton*>()->text(), QStringLiteral("Отмена"));
    // The entries were read by the load: the bar is the entries looked at.
    QTRY_COMPARE(progress->value() * 4, progress->maximum());
    held.reported()->setSteps(3, 4);
    QTRY_COMPARE(progress->value() * 4, progress->maximum() * 3);
    QVERIFY(w.command().isRunning());

    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(!w.command().isRunning());
    QTRY_VERIFY(held.sawCancel());
    QVERIFY(!w.progress() || !w.progress()->isVisible());
    // Everything as before the command.
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), 0);
    QCOMPARE(w.findings(), findings);
    QCOMPARE(w.marks(), marks);
    QVERIFY(w.toolkit.messages.isEmpty());

    // Let go, the same check ends with its report.
    held.release();
    QVERIFY(w.check());
    QCOMPARE(w.findings(), findings);
    QVERIFY(!w.progress() || !w.progress()->isVisible());
}

void TestMainWindowCheck::loadStopsTheCheck() {
    CheckedWindow w;
    w.load(w.playlist);
    HeldCheck held;
    QSignalSpy done(&w.command().runner(), &ui::CheckRunner::finished);
    QVERIFY(w.startHeld(held));
    bool stoppedBeforeTheList = false;
    w.toolkit.onYield = [&] { stoppedBeforeTheList = !w.command().isRunning(); };
    w.load(w.playlist);
    QVERIFY(stoppedBeforeTheList);
    QTRY_VERIFY(held.sawCancel());
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), 0);
    QVERIFY(!w.report());
    QVERIFY(!w.progress() || !w.progress()->isVisible());
}

void TestMainWindowCheck::closingStopsTheCheck() {
    CheckedWindow w;
    showActive(w.mf);
    w.load(w.playlist);
    QVERIFY(w.check());
    QPointer<ui::CheckWindow> report = w.report();
    HeldCheck held;
    QVERIFY(w.startHeld(held));
    w.mf.close();
    QVERIFY(!w.command().isRunning());
    QTRY_VERIFY(held.sawCancel());
    QVERIFY(!report || !report->isVisible());
}

enum class Meanwhile { Cancel, Load, Close };

void TestMainWindowCheck::nothingWaitsOnAHungStat_data() {
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("Отмена") << Meanwhile::Cancel;
    QTest::newRow("a new load") << Meanwhile::Load;
    QTest::newRow("closing the window") << Meanwhile::Close;
}

// Each takes effect while the stat still hangs; the check left behind ends
// later and its outcome is dropped.
void TestMainWindowCheck::nothingWaitsOnAHungStat() {
    QFETCH(Meanwhile, meanwhile);
    HungWindow w;
    showActive(w.mf);
    QVERIFY(w.startHung());
    QSignalSpy done(&w.command().runner(), &ui::CheckRunner::finished);
    switch (meanwhile) {
        case Meanwhile::Cancel:
            QVERIFY(w.progress());
            Q_EMIT w.progress()->canceled();  // what «Отмена» does
            break;
        case Meanwhile::Load:
            w.load(w.playlist);
            break;
        case Meanwhile::Close:
            w.mf.close();
            break;
    }
    QCOMPARE(w.stat.held(), 1);
    QVERIFY(!w.command().isRunning());
    QVERIFY(!w.progress() || !w.progress()->isVisible());
    if (meanwhile == Meanwhile::Load) {
        // The new list is there, and its own check ends beside the hung one.
        QVERIFY(w.rows().join(QLatin1Char(' ')).contains(QStringLiteral("Папка")));
        QVERIFY(w.check());
        QVERIFY(w.report());
        QCOMPARE(w.stat.held(), 1);
        QVERIFY(w.marks().contains(w.missingMark(kRowOfEntry2, QStringLiteral("нет.mp3"))));
    }
    const QStringList findings = w.report() ? w.findings() : QStringList();
    const qsizetype reports = done.size();

    QVERIFY(w.letGo());
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), reports);
    QCOMPARE(w.report() ? w.findings() : QStringList(), findings);
    QVERIFY(w.toolkit.messages.isEmpty());
    QVERIFY(!w.stat.timedOut());
}

// Ctrl+Q closes the last window and the program's loop ends, the stat still
// hanging on a worker that is left behind.
void TestMainWindowCheck::programEndsWhileAStatHangs() {
    HungWindow w;
    showActive(w.mf);
    QVERIFY(w.startHung());
    int heldAtTheEnd = -1;
    QTimer::singleShot(0, &w.mf, [&w] { QTest::keyClick(&w.mf, Qt::Key_Q, Qt::ControlModifier); });
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &w.mf,
                     [&] { heldAtTheEnd = w.stat.held(); });
    // A window left open elsewhere would keep the loop running: fail, not hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(heldAtTheEnd, 1);
    QVERIFY(!w.mf.isVisible());
    QVERIFY(w.letGo());
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowCheck)
#include "test_main_window_check.moc"
