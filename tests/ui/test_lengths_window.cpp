// Tests src/ui/lengths_window through the main window's menu item: opening
// and closing, what it shows, choosing a track, and saving the picture.

#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "ui/design.h"
#include "ui/length_histogram.h"
#include "ui/lengths_window.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWindow>

using namespace korvelin;
using korvelin::testing::showActive;
using korvelin::testing::Window;
using korvelin::testing::writeFile;

namespace {

// The entry count first, so that the tracks' rows come after two others.
const QByteArray kPlaylist =
    "[playlist]\nNumberOfEntries=6\n"
    "File1=a.mp3\nTitle1=Первый\nLength1=200\n"
    "File2=http://radio.example/live\nTitle2=Поток\nLength2=-1\n"
    "File3=c.mp3\nTitle3=Длинный <b>&amp;</b>\nLength3=1260\n"
    "File4=d.mp3\nTitle4=Короткий\nLength4=35\n"
    "File5=e.mp3\nTitle5=Средний\nLength5=240\n"
    "File6=f.mp3\nTitle6=Без длины\n"
    "Version=2\n";

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Program : Window {
    QTemporaryDir dir;
    QString path;

    Program() {
        showActive(mf);
        path = writeFile(dir, QStringLiteral("songs.pls"), kPlaylist);
    }
    QAction* item() const { return action("show_lengths"); }
    // The lengths windows there are, open or closed and not yet deleted.
    QList<ui::LengthsWindow*> windows() const {
        QList<ui::LengthsWindow*> out;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* lengths = qobject_cast<ui::LengthsWindow*>(window))
                out << lengths;
        }
        return out;
    }
    // Loads the playlist and opens the window.
    ui::LengthsWindow* open() {
        load(path);
        item()->trigger();
        const QList<ui::LengthsWindow*> open = windows();
        if (open.size() != 1 || !QTest::qWaitForWindowExposed(open.first()))
            return nullptr;
        return open.first();
    }
    int currentRow() const { return list()->currentIndex().row(); }
};

QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

QStringList tableRow(const QTableWidget* table, int row) {
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->item(row, c)->text();
    return out;
}

QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* t : utf8)
        out << QString::fromUtf8(t);
    return out;
}

// Clicks the part of a track's row that is in view, as a window made small
// for a small screen may show only part of it.
void clickTrack(QTreeWidget* list, QTreeWidgetItem* item) {
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(item).intersected(list->viewport()->rect()).center());
}

template <typename T>
T* part(QWidget* window, const char* name) {
    return window->findChild<T*>(QLatin1String(name));
}

}  // namespace

class TestLengthsWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void menuItem();
    void oneWindowAtATime();
    void contents();
    void noCountedLength();
    void choosingTrack_data();
    void choosingTrack();
    void staysBesideTheMainWindow();
    void reloadRefreshes();
    void anotherFileClosesIt();
    void keyboard();
    void oneLongTrack();
    void titlesTakeFreeWidth();
    void savePicture();
    void savePictureNameWithoutPng();
    void savePictureFails();
};

void TestLengthsWindow::menuItem() {
    Program p;
    const QList<QAction*> menus = p.mf.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[1]->text(), QStringLiteral("Сервис"));
    QCOMPARE(menus[2]->text(), QStringLiteral("Помощь"));
    QCOMPARE(p.item()->text(), QStringLiteral("Длительности треков..."));
    QCOMPARE(p.item()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QVERIFY(menus[1]->menu()->actions().contains(p.item()));
    // Only while a playlist is loaded; a failed first load changes nothing.
    QVERIFY(!p.item()->isEnabled());
    p.load(p.dir.filePath(QStringLiteral("missing.pls")));
    QCOMPARE(p.toolkit.messages.size(), 1);
    QVERIFY(!p.item()->isEnabled());
    p.item()->trigger();
    QVERIFY(p.windows().isEmpty());
    p.load(p.path);
    QVERIFY(p.item()->isEnabled());
    // The shortcut works from the main window.
    QTest::keyClick(&p.mf, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(p.windows().size(), 1);
}

void TestLengthsWindow::oneWindowAtATime() {
    Program p;
    QPointer<ui::LengthsWindow> window = p.open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Длительности треков — songs.pls"));
    QVERIFY(!window->isModal());
    QVERIFY(window->isWindow());
    QCOMPARE(p.mf.lengthsWindow(), window.data());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    p.item()->trigger();
    QCOMPARE(p.windows().size(), 1);
    QVERIFY(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_Escape);
    flushDeletes();
    QVERIFY(!window);
    // And opens again.
    QVERIFY(p.open());
}

void TestLengthsWindow::contents() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    QCOMPARE(part<QLabel>(window, "uncounted")->text(), QStringLiteral("Без длительности: 2"));

    const auto* table = part<QTableWidget>(window, "bins");
    QCOMPARE(table->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{QStringLiteral("От"), QStringLiteral("До"),
                                   QStringLiteral("Треков"), QStringLiteral("Всего")}));
    // 35 to 1260 seconds: eleven bins of two minutes.
    QCOMPARE(table->rowCount(), 11);
    QCOMPARE(tableRow(table, 0), (QStringList{QStringLiteral("0:00"), QStringLiteral("2:00"),
                                              QStringLiteral("1"), QStringLiteral("0:35")}));
    QCOMPARE(tableRow(table, 1), (QStringList{QStringLiteral("2:00"), QStringLiteral("4:00"),
                                              QStringLiteral("1"), QStringLiteral("3:20")}));
    QCOMPARE(tableRow(table, 5), (QStringList{QStringLiteral("10:00"), QStringLiteral("12:00"),
                                              QStringLiteral("0"), QStringLiteral("0:00")}));
    QCOMPARE(tableRow(table, 10), (QStringList{QStringLiteral("20:00"), QStringLiteral("22:00"),
                                               QStringLiteral("1"), QStringLiteral("21:00")}));
    QCOMPARE(window->histogram()->bins().bins.size(), std::size_t{11});

    const auto* longest = part<QTreeWidget>(window, "longest");
    const auto* shortest = part<QTreeWidget>(window, "shortest");
    QCOMPARE(column(longest, 0), texts({"3", "5", "1", "4"}));
    QCOMPARE(column(longest, 2), texts({"21:00", "4:00", "3:20", "0:35"}));
    // Titles as written, no markup.
    QCOMPARE(column(longest, 1).first(), QStringLiteral("Длинный <b>&amp;</b>"));
    QCOMPARE(column(shortest, 0), texts({"4", "1", "5", "3"}));

    // A row of the table marks its bar.
    part<QTableWidget>(window, "bins")->setCurrentCell(10, 0);
    QCOMPARE(window->histogram()->markedBin(), 10);
}

void TestLengthsWindow::noCountedLength() {
    Program p;
    p.path = writeFile(p.dir, QStringLiteral("streams.pls"),
                       "[playlist]\nTitle1=a\nLength1=-1\nTitle2=b\nLength2=-1\n");
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    QCOMPARE(part<QLabel>(window, "uncounted")->text(), QStringLiteral("Без длительности: 2"));
    QCOMPARE(part<QTableWidget>(window, "bins")->rowCount(), 0);
    QCOMPARE(part<QTreeWidget>(window, "longest")->topLevelItemCount(), 0);
    QVERIFY(!part<QPushButton>(window, "save_picture")->isEnabled());
    window->histogram()->grab();  // paints with nothing to draw
}

void TestLengthsWindow::choosingTrack_data() {
    QTest::addColumn<QString>("listName");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    // Track k is on row k + 1: the separator and the entry count come first.
    QTest::newRow("click, longest") << QStringLiteral("longest") << false << 0 << 4;
    QTest::newRow("click, shortest") << QStringLiteral("shortest") << false << 1 << 2;
    QTest::newRow("Enter, longest") << QStringLiteral("longest") << true << 3 << 5;
    QTest::newRow("Enter, shortest") << QStringLiteral("shortest") << true << 0 << 5;
}

void TestLengthsWindow::choosingTrack() {
    QFETCH(QString, listName);
    QFETCH(bool, byEnter);
    QFETCH(int, index);
    QFETCH(int, row);
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    auto* list = window->findChild<QTreeWidget*>(listName);
    QTreeWidgetItem* item = list->topLevelItem(index);
    if (byEnter) {
        list->setFocus();
        list->setCurrentItem(item);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        clickTrack(list, item);
    }
    QCOMPARE(p.currentRow(), row);
    QVERIFY(p.list()->selectionModel()->isRowSelected(row, {}));
    // The user is taken to the row, as from the check's report.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&p.mf));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.list()));
    QVERIFY(window->isVisible());
    // Enter chose the track and pressed no button.
    QVERIFY(p.toolkit.saves.isEmpty());
    QCOMPARE(p.windows().size(), 1);
}

void TestLengthsWindow::staysBesideTheMainWindow() {
    Program p;
    p.mf.move(60, 40);
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    // A plain window of its own: a window manager keeps a dialog or a child
    // window above the main one.
    QCOMPARE(window->windowType(), Qt::Window);
    QVERIFY(!window->parent());
    QCOMPARE(window->windowHandle()->transientParent(), nullptr);
    // It opens over the main window, not where the screen begins.
    const QRect free = p.mf.screen()->availableGeometry();
    QCOMPARE(window->pos(),
             ui::placeOver(window->frameGeometry().size(), p.mf.frameGeometry(), free));
    const QSize room = free.size().expandedTo(window->minimumSizeHint());
    QVERIFY(window->width() <= room.width() && window->height() <= room.height());

    // It closes with the main window, and goes with it.
    QPointer<ui::LengthsWindow> guard = window;
    p.mf.close();
    QVERIFY(!window->isVisible());
    flushDeletes();
    QVERIFY(!guard);
}

void TestLengthsWindow::reloadRefreshes() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    // The same file, changed and loaded again: the window shows it as it is now.
    writeFile(p.dir, QStringLiteral("songs.pls"), "[playlist]\nTitle1=x\nLength1=60\nTitle2=y\n");
    p.load(p.path);
    flushDeletes();
    QCOMPARE(p.windows(), QList<ui::LengthsWindow*>{window});
    QCOMPARE(part<QLabel>(window, "uncounted")->text(), QStringLiteral("Без длительности: 1"));
    QCOMPARE(column(part<QTreeWidget>(window, "longest"), 1), texts({"x"}));
    // The track chosen now is the new list's.
    auto* longest = part<QTreeWidget>(window, "longest");
    clickTrack(longest, longest->topLevelItem(0));
    QCOMPARE(p.currentRow(), 0);
}

void TestLengthsWindow::anotherFileClosesIt() {
    Program p;
    QPointer<ui::LengthsWindow> window = p.open();
    QVERIFY(window);
    // A file that fails to load leaves the list, and the window, as they were.
    p.load(p.dir.filePath(QStringLiteral("missing.pls")));
    QVERIFY(window && window->isVisible());
    p.load(writeFile(p.dir, QStringLiteral("other.pls"), "[playlist]\nTitle1=x\nLength1=60\n"));
    QVERIFY(!window || !window->isVisible());
    QCOMPARE(p.mf.lengthsWindow(), nullptr);
    flushDeletes();
    QVERIFY(p.windows().isEmpty());
    // Opened again, it shows the new list.
    p.item()->trigger();
    QVERIFY(p.mf.lengthsWindow());
    QCOMPARE(column(part<QTreeWidget>(p.mf.lengthsWindow(), "longest"), 1), texts({"x"}));
    QCOMPARE(p.mf.lengthsWindow()->windowTitle(),
             QStringLiteral("Длительности треков — other.pls"));
}

void TestLengthsWindow::keyboard() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QStringList order = texts({"bins", "longest", "shortest", "save_picture", "close"});
    part<QWidget>(window, "bins")->setFocus();
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        seen << focused->objectName();
        QVERIFY2(!focused->accessibleName().isEmpty(), qPrintable(focused->objectName()));
        QVERIFY2(!focused->accessibleDescription().isEmpty(), qPrintable(focused->objectName()));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(seen, order);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("bins"));
    QVERIFY(!window->histogram()->accessibleName().isEmpty());

    // Enter on the focused close button closes.
    QPointer<ui::LengthsWindow> guard = window;
    part<QWidget>(window, "close")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    flushDeletes();
    QVERIFY(!guard);
}

// 499 songs of 2 to 6 minutes and one of 10 hours: bins of the songs, and the
// long one alone in a last bin "от 6:00", the same in the table and the picture.
void TestLengthsWindow::oneLongTrack() {
    Program p;
    QByteArray pls = "[playlist]\n";
    for (int i = 1; i <= 500; ++i) {
        const int seconds = i == 300 ? 36000 : 120 + (i * 7) % 240;
        pls += QStringLiteral("File%1=%1.mp3\nTitle%1=Песня %1\nLength%1=%2\n")
                   .arg(i)
                   .arg(seconds)
                   .toUtf8();
    }
    p.path = writeFile(p.dir, QStringLiteral("songs500.pls"), pls);
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    const entries::LengthBins& bins = window->histogram()->bins();
    QCOMPARE(bins.width, qint64(15));
    QVERIFY(bins.lastOpen);
    const auto* table = part<QTableWidget>(window, "bins");
    QCOMPARE(table->rowCount(), 17);
    QCOMPARE(tableRow(table, 0), (QStringList{QStringLiteral("2:00"), QStringLiteral("2:15"),
                                              QStringLiteral("32"), QStringLiteral("1:07:51")}));
    QCOMPARE(tableRow(table, 16), (QStringList{QStringLiteral("от 6:00"), QString(),
                                               QStringLiteral("1"), QStringLiteral("10:00:00")}));
    for (int row = 0; row < table->rowCount(); ++row) {
        const entries::LengthBin& bin = bins.bins[static_cast<std::size_t>(row)];
        QCOMPARE(table->item(row, 2)->text(), entries::groupedNumber(bin.count));
        QCOMPARE(table->item(row, 3)->text(), entries::durationText(bin.total));
    }
    QCOMPARE(window->pictureTitle(), QStringLiteral("songs500.pls — треков: 500"));
}

// The longest title is shown whole once the window is as wide as it asks
// (it grows to that where the screen has room; the test's screen is small),
// and the window may still be made narrower, cutting it.
void TestLengthsWindow::titlesTakeFreeWidth() {
    Program p;
    const QString title = QStringLiteral("Весёлый ветер над рекой и полями, длинная песня");
    p.path = writeFile(
        p.dir, QStringLiteral("long.pls"),
        "[playlist]\nTitle1=" + title.toUtf8() + "\nLength1=300\nTitle2=b\nLength2=200\n");
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    auto* longest = part<QTreeWidget>(window, "longest");
    QCOMPARE(longest->topLevelItem(0)->text(1), title);
    window->resize(std::max(window->width(), window->sizeHint().width()), window->height());
    // The text and the margins the style puts around a cell's text.
    const int needed = longest->fontMetrics().horizontalAdvance(title) +
                       2 * (longest->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QTRY_VERIFY2(
        longest->header()->sectionSize(1) >= needed,
        qPrintable(QStringLiteral("%1 < %2").arg(longest->header()->sectionSize(1)).arg(needed)));
    QVERIFY(window->minimumSizeHint().width() < window->width());
}

void TestLengthsWindow::savePicture() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    auto* save = part<QPushButton>(window, "save_picture");
    save->click();  // cancelled
    QCOMPARE(p.toolkit.saves.size(), 1);
    QCOMPARE(p.toolkit.saves[0].suggestedPath,
             QDir(p.dir.path()).filePath(QStringLiteral("songs — длительности.png")));
    QCOMPARE(p.toolkit.saves[0].filters, QStringList{QStringLiteral("Картинка PNG (*.png)")});
    QCOMPARE(QDir(p.dir.path()).entryList(QDir::Files), texts({"songs.pls"}));

    const QString out = p.dir.filePath(QStringLiteral("картинка.PNG"));
    p.toolkit.saveAnswers << out;
    save->click();
    QVERIFY(p.toolkit.messages.isEmpty());
    QImage image;
    QVERIFY(image.load(out, "PNG"));
    const qreal ratio = window->histogram()->devicePixelRatioF();
    // The picture the window shows, unmarked, under the playlist's name and tracks.
    QCOMPARE(window->pictureTitle(), QStringLiteral("songs.pls — треков: 6, без длительности: 2"));
    QCOMPARE(image.size(),
             (window->histogram()->size() + QSize(0, window->histogram()->titleHeight())) * ratio);
    QImage shown =
        window->histogram()->picture(ratio, window->pictureTitle()).convertToFormat(image.format());
    shown.setDevicePixelRatio(1);
    QCOMPARE(image, shown);
    QVERIFY(p.toolkit.questions.isEmpty());
}

void TestLengthsWindow::savePictureNameWithoutPng() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    auto* save = part<QPushButton>(window, "save_picture");
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("lengths"));
    save->click();
    QVERIFY(QImage(p.dir.filePath(QStringLiteral("lengths.png"))).width() > 0);
    QVERIFY(p.toolkit.questions.isEmpty());

    // The dialog never saw the name with ".png", so replacing it is asked here.
    const QString kept = writeFile(p.dir, QStringLiteral("old.png"), "old");
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("old"));
    p.toolkit.questionAnswers << false;
    save->click();
    QCOMPARE(p.toolkit.questions.size(), 1);
    QCOMPARE(p.toolkit.questions[0].text,
             QStringLiteral("Файл «%1» уже есть. Заменить его?").arg(kept));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
    file.close();
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("old"));
    p.toolkit.questionAnswers << true;
    save->click();
    QVERIFY(QImage(kept).width() > 0);
}

// A name that cannot be written is refused while the dialog stays open; a write
// that fails says why; neither leaves anything behind.
void TestLengthsWindow::savePictureFails() {
    Program p;
    ui::LengthsWindow* window = p.open();
    QVERIFY(window);
    QVERIFY(QDir(p.dir.path()).mkdir(QStringLiteral("taken.png")));
    const QString missing = p.dir.filePath(QStringLiteral("нет/картинка.png"));
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("taken")) << missing;
    part<QPushButton>(window, "save_picture")->click();
    QCOMPARE(p.toolkit.saves.size(), 1);
    QCOMPARE(p.toolkit.saveChecks, 2);
    QCOMPARE(p.toolkit.messages.size(), 2);
    QCOMPARE(p.toolkit.messages[0].style, toolkit::MsgStyle::Critical);
    QCOMPARE(p.toolkit.messages[0].text,
             QStringLiteral("В файл «%1» нельзя сохранить: это папка, а не файл. Выберите другое "
                            "имя файла.")
                 .arg(p.dir.filePath(QStringLiteral("taken.png"))));
    QCOMPARE(p.toolkit.messages[1].text,
             QStringLiteral("Не удалось сохранить картинку в файл «%1»: папка не найдена.")
                 .arg(missing));
    QVERIFY(QFileInfo(p.dir.filePath(QStringLiteral("taken.png"))).isDir());
    QVERIFY(p.toolkit.questions.isEmpty());
}

KORVELIN_GUI_TEST_MAIN(TestLengthsWindow)
#include "test_lengths_window.moc"
