// The main window's "Сервис" -> "Сохранить как...": the dialog it opens, the
// format a name gives, saving over the loaded file, and a failed save.

#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "ui/save_as_command.h"

#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QProgressDialog>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvelin;
using korvelin::testing::showActive;
using korvelin::testing::Window;
using korvelin::testing::writeFile;

namespace {

const QByteArray kPlaylist =
    "[playlist]\nFile1=music/a.mp3\nTitle1=A\nLength1=5\n"
    "File2=music/b.mp3\nTitle2=B\nLength2=-1\nNumberOfEntries=2\n";

struct Program : Window {
    QTemporaryDir dir;
    QString path;

    Program() {
        path = writeFile(dir, QStringLiteral("мой список.pls"), kPlaylist);
        load(path);
    }
    QAction* item() const { return action("save_as"); }
    ui::SaveAsCommand* command() { return &mf.saveCommand(); }
    // Saves, the dialog answering with a name in the folder and a filter, and
    // waits until the work is done.
    bool saveAs(const QString& name, const QString& filter = QString()) {
        toolkit.saveAnswers << dir.filePath(name);
        toolkit.saveFilterAnswer = filter;
        item()->trigger();
        return QTest::qWaitFor([this] { return !command()->isRunning(); });
    }
    QByteArray bytes(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

class TestMainWindowSaveAs : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void menuItem();
    void dialog();
    void formatOfName_data();
    void formatOfName();
    void overTheLoadedFile();
    void overTheLoadedFileReloads();
    void overAnotherFormatInItsOwn();
    void closingDuringASave();
    void failure();
    void outOfMemory();
    void offTheWindowsThread();
};

void TestMainWindowSaveAs::menuItem() {
    Window w;
    QAction* item = w.action("save_as");
    QCOMPARE(item->text(), QStringLiteral("Сохранить как..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QMenu* service = w.mf.menuBar()->actions()[1]->menu();
    QCOMPARE(service->title(), QStringLiteral("Сервис"));
    QVERIFY(service->actions().contains(item));
    // No shortcut of the window is taken twice.
    QList<QKeySequence> keys;
    for (QAction* a : w.mf.findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            QVERIFY2(!keys.contains(key), qPrintable(key.toString()));
            keys << key;
        }
    }
    QVERIFY(!item->isEnabled());
    item->trigger();
    QVERIFY(w.toolkit.saves.isEmpty());
}

void TestMainWindowSaveAs::dialog() {
    Program p;
    QVERIFY(p.item()->isEnabled());
    p.item()->trigger();  // cancelled: nothing is written
    QCOMPARE(p.toolkit.saves.size(), 1);
    QCOMPARE(p.toolkit.saves[0].title, QStringLiteral("Сохранить как"));
    // The loaded file's folder and name, with the first filter's extension.
    QCOMPARE(p.toolkit.saves[0].suggestedPath,
             QDir(p.dir.path()).filePath(QStringLiteral("мой список.m3u8")));
    QCOMPARE(p.toolkit.saves[0].filters,
             (QStringList{QStringLiteral("M3U8 (*.m3u8)"), QStringLiteral("XSPF (*.xspf)"),
                          QStringLiteral("CSV, таблица (*.csv)"), QStringLiteral("PLS (*.pls)")}));
    QCOMPARE(QDir(p.dir.path()).entryList(QDir::Files).size(), 1);
    QVERIFY(p.toolkit.messages.isEmpty());
}

void TestMainWindowSaveAs::formatOfName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("begins");
    QTest::newRow("extension") << QStringLiteral("out.M3U8") << QString()
                               << QStringLiteral("out.M3U8") << QByteArray("#EXTM3U\n");
    // The extension decides, whatever filter was chosen.
    QTest::newRow("extension over filter")
        << QStringLiteral("out.xspf") << QStringLiteral("CSV, таблица (*.csv)")
        << QStringLiteral("out.xspf") << QByteArray("<?xml");
    QTest::newRow("no extension takes the filter")
        << QStringLiteral("out") << QStringLiteral("CSV, таблица (*.csv)")
        << QStringLiteral("out.csv") << QByteArray("\xEF\xBB\xBF№;");
    QTest::newRow("another extension takes the filter")
        << QStringLiteral("out.txt") << QStringLiteral("PLS (*.pls)")
        << QStringLiteral("out.txt.pls") << QByteArray("[playlist]\nFile1=music/a.mp3\n");
}

void TestMainWindowSaveAs::formatOfName() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, begins);
    Program p;
    QVERIFY(p.saveAs(name, filter));
    QVERIFY(p.toolkit.messages.isEmpty());
    QVERIFY2(p.bytes(written).startsWith(begins), p.bytes(written).constData());
    QVERIFY(p.toolkit.questions.isEmpty());

    // Once it is there, the completed name is asked about before it is replaced.
    if (name != written) {
        writeFile(p.dir, written, "old");
        p.toolkit.questionAnswers << false;
        QVERIFY(p.saveAs(name, filter));
        QCOMPARE(p.toolkit.questions.size(), 1);
        QCOMPARE(p.bytes(written), QByteArray("old"));
    }
}

void TestMainWindowSaveAs::overTheLoadedFile() {
    Program p;
    const QString name = QStringLiteral("мой список.pls");
    // As PLS, after a question; No keeps it.
    p.toolkit.questionAnswers << false;
    QVERIFY(p.saveAs(name));
    QCOMPARE(p.toolkit.questions.size(), 1);
    QCOMPARE(p.toolkit.questions[0].text,
             QStringLiteral("Заменить загруженный файл «%1» его записями, пронумерованными "
                            "по порядку?")
                 .arg(p.path));
    QCOMPARE(p.bytes(name), kPlaylist);
    p.toolkit.questionAnswers << true;
    QVERIFY(p.saveAs(name));
    QCOMPARE(p.bytes(name), QByteArray("[playlist]\nFile1=music/a.mp3\nTitle1=A\nLength1=5\n"
                                       "File2=music/b.mp3\nTitle2=B\nLength2=-1\n"
                                       "NumberOfEntries=2\nVersion=2\n"));
    QVERIFY(p.toolkit.messages.isEmpty());

    // Changed on the disk since the load, the file is not written over with
    // the entries loaded before: what changed would be lost.
    const QByteArray changed = kPlaylist + "File3=c.mp3\n";
    writeFile(p.dir, name, changed);
    p.toolkit.questionAnswers << true;
    QVERIFY(p.saveAs(name));
    QCOMPARE(p.toolkit.messages.size(), 1);
    QCOMPARE(p.toolkit.messages[0].text,
             QStringLiteral("Не удалось сохранить файл «%1»: файл изменился на диске после "
                            "загрузки; загрузите его снова, ничего не записано.")
                 .arg(p.path));
    QCOMPARE(p.bytes(name), changed);
    p.toolkit.messages.clear();

    // Another format would lose the playlist: refused first, with no question
    // about replacing it, also through another name of the same file; the
    // dialog stays open for another name.
    QVERIFY(QFile::link(p.path, p.dir.filePath(QStringLiteral("link.m3u8"))));
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("link.m3u8"));
    QVERIFY(p.saveAs(QStringLiteral("other.m3u8")));
    QCOMPARE(p.toolkit.questions.size(), 3);
    QCOMPARE(p.toolkit.messages.size(), 1);
    QCOMPARE(p.toolkit.messages[0].text,
             QStringLiteral("Поверх загруженного файла можно сохранить только список PLS. "
                            "Выберите другое имя файла."));
    QVERIFY(QFileInfo(p.path).isFile());
    QVERIFY(p.bytes(QStringLiteral("other.m3u8")).startsWith("#EXTM3U\n"));
}

// Saved over, the file loses the lines its entries do not hold: the question
// says how many, and the window loads the new file, so that it shows what is
// on the disk.
void TestMainWindowSaveAs::overTheLoadedFileReloads() {
    Window w;
    QTemporaryDir dir;
    // The list takes no title from a key in another letter case; the entries do.
    const QString path = writeFile(dir, QStringLiteral("list.pls"),
                                   "[playlist]\nFile1=a.mp3\ntitle1=Скрытый\nLength1=5\n"
                                   "это не строка формата\nFile1=again.mp3\nNumberOfEntries=1\n");
    w.load(path);
    QCOMPARE(w.mf.state().track_cnt, 0);
    w.toolkit.saveAnswers << path;
    w.toolkit.questionAnswers << true;
    w.action("save_as")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !w.mf.saveCommand().isRunning(); }));
    QCOMPARE(w.toolkit.questions.size(), 1);
    QCOMPARE(w.toolkit.questions[0].text,
             QStringLiteral("Заменить загруженный файл «%1» его записями, пронумерованными по "
                            "порядку?\n\nСтрок файла, которых в новом файле не будет (строки не по "
                            "формату и повторы ключей): 2.")
                 .arg(path));
    QVERIFY(w.toolkit.messages.isEmpty());
    QTRY_COMPARE(w.mf.state().track_cnt, 1);
    QCOMPARE(w.rows().value(0), QStringLiteral(" 1|Скрытый|5 сек."));
}

// A playlist of another format may be saved over only in that format, and
// is loaded again as that format.
void TestMainWindowSaveAs::overAnotherFormatInItsOwn() {
    Window w;
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QStringLiteral("road.M3U8"), "#EXTINF:5,Один\na.mp3\n#EXTINF:7\nb.mp3\n");
    w.load(path);
    QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("link.pls"))));
    w.toolkit.saveAnswers << dir.filePath(QStringLiteral("link.pls")) << path;
    w.toolkit.questionAnswers << true;
    w.action("save_as")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !w.mf.saveCommand().isRunning(); }));
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages[0].text,
             QStringLiteral("Поверх загруженного файла можно сохранить только список M3U8. "
                            "Выберите другое имя файла."));
    QCOMPARE(w.toolkit.questions.size(), 1);
    QTRY_VERIFY(QFile(path).size() > 0 && [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().startsWith("#EXTM3U\n");
    }());
    QTRY_COMPARE(w.rows(), (QStringList{QStringLiteral(" 1|Один|5 сек."),
                                        QStringLiteral(" 2|b.mp3|7 сек.")}));
}

// Closing the window while a save runs asks; No keeps both, Yes stops the save
// and the file that was there stays.
void TestMainWindowSaveAs::closingDuringASave() {
    Program p;
    showActive(p.mf);
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    p.command()->setJob([&](const ui::LoadedSource&, const QString&, const formats::Format&,
                            const std::atomic<bool>& cancel, entries::ReadProgress&) {
        started = true;
        while (!cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
        return QString();
    });
    writeFile(p.dir, QStringLiteral("slow.csv"), "old");
    p.toolkit.questionAnswers << true;  // replace it
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("slow.csv"));
    p.item()->trigger();
    QTRY_VERIFY(started);
    p.toolkit.questionAnswers << false;
    QVERIFY(!p.mf.close());
    QVERIFY(p.mf.isVisible());
    QVERIFY(p.command()->isRunning());
    QCOMPARE(p.toolkit.questions.size(), 2);
    QCOMPARE(p.toolkit.questions[1].text,
             QStringLiteral("Список ещё сохраняется в файл «%1». Прервать сохранение и закрыть "
                            "окно? Файл останется таким, каким был до сохранения.")
                 .arg(p.dir.filePath(QStringLiteral("slow.csv"))));
    p.toolkit.questionAnswers << true;
    QVERIFY(p.mf.close());
    QVERIFY(sawCancel);
    QVERIFY(!p.command()->isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(p.bytes(QStringLiteral("slow.csv")), QByteArray("old"));
    QVERIFY(p.toolkit.messages.isEmpty());
}

void TestMainWindowSaveAs::failure() {
    Program p;
    // Refused in the dialog, which stays open for another name.
    QVERIFY(QDir(p.dir.path()).mkdir(QStringLiteral("taken.csv")));
    QVERIFY(::mkfifo(QFile::encodeName(p.dir.filePath(QStringLiteral("pipe.m3u8"))).constData(),
                     0600) == 0);
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("taken.csv"))
                          << p.dir.filePath(QStringLiteral("pipe.m3u8"));
    QVERIFY(p.saveAs(QStringLiteral("нет/b.csv")));
    QCOMPARE(p.toolkit.saveChecks, 3);
    QCOMPARE(p.toolkit.messages.size(), 3);
    QCOMPARE(p.toolkit.messages[0].style, toolkit::MsgStyle::Critical);
    QCOMPARE(p.toolkit.messages[0].text,
             QStringLiteral("В файл «%1» нельзя сохранить: это папка, а не файл. Выберите другое "
                            "имя файла.")
                 .arg(p.dir.filePath(QStringLiteral("taken.csv"))));
    QVERIFY(p.toolkit.messages[1].text.contains(QStringLiteral("это не обычный файл")));
    // The third name passes the dialog; its write fails, and a box says why.
    QCOMPARE(p.toolkit.messages[2].text,
             QStringLiteral("Не удалось сохранить файл «%1»: папка не найдена.")
                 .arg(p.dir.filePath(QStringLiteral("нет/b.csv"))));
    QVERIFY(p.toolkit.questions.isEmpty());
    // The loaded file gone since the load: its entries, read by the load, are saved.
    QVERIFY(QFile::remove(p.path));
    QVERIFY(p.saveAs(QStringLiteral("after.csv")));
    QCOMPARE(p.toolkit.messages.size(), 3);
    QVERIFY(p.bytes(QStringLiteral("after.csv")).contains("music/a.mp3"));
}

// Memory running out on the worker is a box; the window goes on and saves.
void TestMainWindowSaveAs::outOfMemory() {
    Program p;
    p.command()->setJob([](const ui::LoadedSource&, const QString&, const formats::Format&,
                           const std::atomic<bool>&,
                           entries::ReadProgress&) -> QString { throw std::bad_alloc(); });
    writeFile(p.dir, QStringLiteral("old.xspf"), "old");
    p.toolkit.questionAnswers << true;
    QVERIFY(p.saveAs(QStringLiteral("old.xspf")));
    QTRY_COMPARE(p.toolkit.messages.size(), 1);
    QCOMPARE(p.toolkit.messages[0].text,
             QStringLiteral("Не хватает памяти, чтобы сохранить файл «%1»; ничего не записано.")
                 .arg(p.dir.filePath(QStringLiteral("old.xspf"))));
    QCOMPARE(p.bytes(QStringLiteral("old.xspf")), QByteArray("old"));
    p.command()->setJob([](const ui::LoadedSource& source, const QString& target,
                           const formats::Format& format, const std::atomic<bool>& cancel,
                           entries::ReadProgress&) {
        return entries::saveEntries(*source.entries, source.path, target, format, &cancel).error;
    });
    QVERIFY(p.saveAs(QStringLiteral("new.m3u8")));
    QVERIFY(p.bytes(QStringLiteral("new.m3u8")).startsWith("#EXTM3U\n"));
    QCOMPARE(p.toolkit.messages.size(), 1);
}

// The work runs while the window handles events; its progress dialog cancels it,
// and then nothing is written and nothing said.
void TestMainWindowSaveAs::offTheWindowsThread() {
    Program p;
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    p.command()->setJob([&](const ui::LoadedSource&, const QString&, const formats::Format&,
                            const std::atomic<bool>& cancel, entries::ReadProgress& reading) {
        // A quarter of the file read.
        reading.bytesTotal = 4000;
        reading.bytesRead = 1000;
        started = true;
        while (!cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
        return QStringLiteral("never said");
    });
    p.toolkit.saveAnswers << p.dir.filePath(QStringLiteral("slow.csv"));
    p.item()->trigger();
    QTRY_VERIFY(started);
    QVERIFY(p.command()->isRunning());
    // A second save waits for the first.
    p.item()->trigger();
    QCOMPARE(p.toolkit.saves.size(), 1);
    auto* progress = p.mf.findChild<QProgressDialog*>(QStringLiteral("save_progress"));
    QVERIFY(progress);
    QVERIFY(!progress->isModal());
    QCOMPARE(progress->labelText(), QStringLiteral("Сохранение списка..."));
    QCOMPARE(progress->windowTitle() + QStringLiteral("..."), p.item()->text());
    QVERIFY(progress->width() >=
            progress->fontMetrics().horizontalAdvance(progress->windowTitle()) +
                6 * progress->fontMetrics().height());
    QCOMPARE(progress->accessibleName(), QStringLiteral("Сохранение списка"));
    // The bar follows the reading.
    QTRY_COMPARE(progress->value() * 4, progress->maximum());
    progress->findChild<QPushButton*>()->click();  // "Отмена"
    QVERIFY(sawCancel);
    QVERIFY(!p.command()->isRunning());
    QCoreApplication::processEvents();
    QVERIFY(p.toolkit.messages.isEmpty());
    QVERIFY(!QFile::exists(p.dir.filePath(QStringLiteral("slow.csv"))));
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowSaveAs)
#include "test_main_window_save_as.moc"
