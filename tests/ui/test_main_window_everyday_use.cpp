// Daily use of the main window beyond its design: the first folder of the
// open-file dialog, tips with a cell's whole text, copying a row, the busy
// pointer, and the quit keys.

#include "cyrillic_playlist.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "playlist/playlist_file.h"
#include "qt_toolkit/qt_list_view.h"
#include "ui/main_window.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>

#include <memory>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
namespace cyrillic = korvelin::testing::cyrillic;
using korvelin::testing::FakeToolkit;
using korvelin::testing::showActive;
using korvelin::testing::Window;
using korvelin::testing::writeFile;

namespace {

// Sets an environment variable for as long as it lives.
class ScopedEnv {
  public:
    // The old state is taken in the initialiser list, before the body changes the variable. A null
    // value removes the variable, while an empty but non-null one sets it to an empty string.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts the variable back even when a failed check returns early from the test, so later tests
    // see the environment they started with.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* name_;
    // Tells a variable that was not set from one that was set to an empty value, so the destructor
    // restores the right one of the two.
    bool had_;
    QByteArray old_;
};

// A playlist of one track with this title and length.
QByteArray oneTrack(const QByteArray& title, const QByteArray& length = "60") {
    // Title and length go in as raw bytes, without escaping or checks. That lets a test pass a
    // length of thousands of digits, but a line break in either would start a new line of the
    // playlist.
    return "[playlist]\nFile1=a.mp3\nTitle1=" + title + "\nLength1=" + length +
           "\nNumberOfEntries=1\nVersion=2\n";
}

// Drops a file on the list from outside, as a file manager does.
void dropFile(Window& w, const QString& path) {
    // Lives on the stack, which is enough because sendEvent returns only after the event has been
    // handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The events go to the native window, so the list's centre has to be given in the window's
    // coordinates. The window must have been shown before, since windowHandle() is null until a
    // native window exists.
    const QPoint at = w.list()->mapTo(&w.mf, w.list()->rect().center());
    // The enter event comes before the drop, as in a real drag, so the window can accept the data
    // first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.mf.windowHandle(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.mf.windowHandle(), &drop);
    // Delivers calls queued on the window, so that a load put off by the drop is finished before
    // the helper returns and callers can check the state at once.
    QCoreApplication::sendPostedEvents(&w.mf, QEvent::MetaCall);
}

}  // namespace

// QtTest pairs a slot with the one of the same name ending in _data and runs it once for each row.
// Renaming one of the two without the other leaves QFETCH without data.
class TestMainWindowEverydayUse : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstDialogFolder_data();
    void firstDialogFolder();
    void nextDialogStartsWhereTheLastFileWas_data();
    void nextDialogStartsWhereTheLastFileWas();
    void tipShowsWhatACellCannot_data();
    void tipShowsWhatACellCannot();
    void copyTakesTheSelectedRow_data();
    void copyTakesTheSelectedRow();
    void busyPointerAroundALongLoad_data();
    void busyPointerAroundALongLoad();
    void quitKeys_data();
    void quitKeys();
};

void TestMainWindowEverydayUse::firstDialogFolder_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("hasMusic");
    QTest::addColumn<QString>("expected");  // "program", "music" or "home"
    QTest::newRow("built copy") << false << true << QStringLiteral("program");
    QTest::newRow("installed, music folder") << true << true << QStringLiteral("music");
    // Neither the program's folder nor a music folder will do here, so the home folder is the last
    // resort.
    QTest::newRow("installed, no music folder") << true << false << QStringLiteral("home");
}

void TestMainWindowEverydayUse::firstDialogFolder() {
    QFETCH(bool, installed);
    QFETCH(bool, hasMusic);
    QFETCH(QString, expected);
    QTemporaryDir home, program;
    // Home is redirected before the window is built, because the first folder is already chosen by
    // the time the constructor returns.
    const ScopedEnv homeEnv("HOME", home.path().toLocal8Bit());
    // The null value unsets the variable. Qt then looks for the user's folder settings under the
    // temporary home, so the tester's own settings cannot name another music folder.
    const ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
    if (hasMusic)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Music")));

    // Declared before the window, which holds its address, and therefore destroyed after it.
    FakeToolkit toolkit;
    // A copy counts as installed when its program folder is the installed one. Any other folder,
    // such as the temporary one, makes it a built copy.
    toolkit.programFolder = installed ? ui::installedProgramFolder() : program.path();
    ui::MainWindow mf(&toolkit);
    const QString folder = expected == QLatin1String("program") ? program.path()
                           : expected == QLatin1String("music")
                               ? home.path() + QStringLiteral("/Music")
                               : home.path();
    // Both sides are resolved to canonical paths, as the temporary folder may be reached through a
    // symbolic link and then differ in spelling only.
    QCOMPARE(QDir(toolkit.dialog->initDir).canonicalPath(), QDir(folder).canonicalPath());
    QCOMPARE(toolkit.dialog->shown, 0);
}

void TestMainWindowEverydayUse::nextDialogStartsWhereTheLastFileWas_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("readable");
    QTest::newRow("dialog") << QStringLiteral("dialog") << true;
    QTest::newRow("argument") << QStringLiteral("argument") << true;
    QTest::newRow("drop") << QStringLiteral("drop") << true;
    // A file that cannot be read still moves the folder: the user was looking there and will
    // probably try again nearby.
    QTest::newRow("dialog, bad file") << QStringLiteral("dialog") << false;
}

void TestMainWindowEverydayUse::nextDialogStartsWhereTheLastFileWas() {
    QFETCH(QString, how);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lists")));
    // The folder exists in both cases. In the unreadable one only the file is missing, so the
    // expected start folder is the same.
    const QString path = readable ? writeFile(dir, QStringLiteral("lists/a.pls"), oneTrack("A"))
                                  : dir.filePath(QStringLiteral("lists/missing.pls"));
    Window w;
    showActive(w.mf);
    // Kept to prove at the end that the folder really changed and did not merely start out at the
    // expected place.
    const QString first = w.toolkit.dialog->initDir;
    if (how == QLatin1String("dialog"))
        w.load(path);
    else if (how == QLatin1String("argument"))
        w.mf.loadFile(path);
    else
        dropFile(w, path);
    QCOMPARE(w.mf.state().loaded, readable);
    // The unreadable file must give exactly one message box, and a good one none.
    QCOMPARE(w.toolkit.messages.size(), readable ? 0 : 1);
    QCOMPARE(w.toolkit.dialog->initDir, dir.filePath(QStringLiteral("lists")));

    // A cancel moves nothing.
    w.load(QString());
    // An empty path from the dialog is a cancel, so the folder of the last file stays.
    QCOMPARE(w.toolkit.dialog->initDir, dir.filePath(QStringLiteral("lists")));
    QVERIFY(first != w.toolkit.dialog->initDir);
}

void TestMainWindowEverydayUse::tipShowsWhatACellCannot_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnWidth");  // 0: as designed
    QTest::addColumn<QString>("tip");      // empty: none
    const QByteArray longTitle = "Очень длинное название трека, которое не помещается в столбец";
    const QByteArray huge(5000, '7');
    // The shown text is kMaxShownChars sevens and an ellipsis. The 5000 digits must stay above
    // that limit, or the rows that use them would no longer test a cut.
    const QString hugeShown = QString(kMaxShownChars, QLatin1Char('7')) + QChar(0x2026);
    QTest::newRow("title fits") << QByteArray("Кино") << QByteArray("60") << 1 << 0 << QString();
    QTest::newRow("title elided") << longTitle << QByteArray("60") << 1 << 0
                                  << QString::fromUtf8(longTitle);
    // The title that was elided in the row before gets no tip once its column is 2000 wide: what
    // counts is the room, not the length.
    QTest::newRow("same title, column wide enough")
        << longTitle << QByteArray("60") << 1 << 2000 << QString();
    // The tip is judged by the cell under the pointer. The long title elsewhere in the row must
    // not bring one up here.
    QTest::newRow("number fits") << longTitle << QByteArray("60") << 0 << 0 << QString();
    QTest::newRow("length fits") << longTitle << QByteArray("60") << 2 << 0 << QString();
    QTest::newRow("title cut for length") << huge << QByteArray("60") << 1 << 0 << hugeShown;
    // Even where the column could show all that is left of it.
    QTest::newRow("length cut for length, wide column")
        << QByteArray("Кино") << huge << 2 << 1000000 << hugeShown;
    // At the limit a text is shown whole; a length's suffix does not count.
    const QByteArray atLimit(kMaxShownChars, '7');
    // The suffix " сек." has 5 characters. With 4 digits fewer than the limit, the whole cell is
    // one past it, so counting the suffix would wrongly cut the text. The second value has the
    // digits alone fill the limit.
    for (const qsizetype n : {kMaxShownChars - 4, kMaxShownChars})
        QTest::addRow("length of %lld characters, wide column", static_cast<long long>(n))
            << QByteArray("Кино") << QByteArray(n, '7') << 2 << 1000000 << QString();
    // One digit too many is enough: the tip shows the text up to the limit and then the ellipsis,
    // without the suffix.
    QTest::newRow("length one past the limit, wide column")
        << QByteArray("Кино") << atLimit + '7' << 2 << 1000000
        << QString::fromLatin1(atLimit) + QChar(0x2026);
    QTest::newRow("title at the limit, wide column")
        << atLimit << QByteArray("60") << 1 << 1000000 << QString();
}

void TestMainWindowEverydayUse::tipShowsWhatACellCannot() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, length);
    QFETCH(int, column);
    QFETCH(int, columnWidth);
    QFETCH(QString, tip);
    QTemporaryDir dir;
    Window w;
    showActive(w.mf);
    w.load(writeFile(dir, QStringLiteral("a.pls"), oneTrack(title, length)));
    qt_toolkit::QtListView* list = w.list();
    // A width of 0 leaves the designed column width alone.
    if (columnWidth > 0)
        list->horizontalHeader()->resizeSection(column, columnWidth);
    // Hiding a tip takes effect with a delay. Without the wait, a tip left from the row before
    // could be taken for this one's.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    const QModelIndex cell = list->model()->index(0, column);
    // visualRect is in viewport coordinates, so the help event goes to the viewport and its global
    // position is mapped from there too.
    const QPoint at = list->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    if (tip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    QToolTip::hideText();
    // The window's caption is not a cell: it keeps its text.
    QCOMPARE(w.mf.windowTitle(), QStringLiteral("Korvelin."));
}

void TestMainWindowEverydayUse::copyTakesTheSelectedRow_data() {
    QTest::addColumn<int>("row");  // -1: none selected
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("expected");
    // The cells of a row are joined by tabs. Summary rows have an empty last cell, and the copied
    // text ends without a tab for it.
    QTest::newRow("track") << 0 << QStringLiteral("list")
                           << QStringLiteral(" 1\tКино - Группа крови\t285 сек.");
    QTest::newRow("track, focus on the button")
        << 2 << QStringLiteral("btn_load")
        << QStringLiteral(" 3\tАквариум - Город золотой\t187 сек.");
    QTest::newRow("entry count") << 4 << QStringLiteral("list")
                                 << QStringLiteral("Всего треков: \t3");
    QTest::newRow("version") << 5 << QStringLiteral("list") << QStringLiteral("Версия списка: \t2");
    // Copying the empty row overwrites the clipboard with an empty text, unlike having no
    // selection, which leaves it as it was.
    QTest::newRow("empty row") << 3 << QStringLiteral("list") << QString();
    QTest::newRow("nothing selected") << -1 << QStringLiteral("list") << QStringLiteral("kept");
}

void TestMainWindowEverydayUse::copyTakesTheSelectedRow() {
    QFETCH(int, row);
    QFETCH(QString, focus);
    QFETCH(QString, expected);
    Window w;
    showActive(w.mf);
    w.load(cyrillic::kUtf8File);
    qt_toolkit::QtListView* list = w.list();
    if (row >= 0)
        list->selectRow(row);
    // With the focus on the button, copying still has to work, so the key must belong to the
    // window and not to the list alone.
    w.child<QWidget>(qPrintable(focus))->setFocus();
    // A known text in the clipboard makes "left alone" distinguishable from "overwritten with
    // nothing".
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Taken before the key press, to show that copying changes nothing in the window.
    const QStringList labels = w.labels();
    const QStringList rows = w.rows();

    QTest::keySequence(&w.mf, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(w.labels(), labels);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    // The one opening is from the load above; copying adds none.
    QCOMPARE(w.toolkit.dialog->shown, 1);
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowEverydayUse::busyPointerAroundALongLoad_data() {
    QTest::addColumn<QString>("file");  // "large", "small" or "too large"
    QTest::addColumn<bool>("busyDuringLoad");
    QTest::addColumn<bool>("secondLoadTried");
    QTest::newRow("large file") << QStringLiteral("large") << true << false;
    QTest::newRow("large file, second load refused") << QStringLiteral("large") << true << true;
    QTest::newRow("small file") << QStringLiteral("small") << false << false;
    QTest::newRow("file refused for its size") << QStringLiteral("too large") << false << false;
}

void TestMainWindowEverydayUse::busyPointerAroundALongLoad() {
    QFETCH(QString, file);
    QFETCH(bool, busyDuringLoad);
    QFETCH(bool, secondLoadTried);
    QTemporaryDir dir;
    QString path;
    if (file == QLatin1String("large")) {
        QByteArray bytes = "[playlist]\n";
        // Adds tracks until the text reaches kNoticeableLoadBytes, so the test follows that
        // constant if it changes.
        for (int i = 1; bytes.size() < ui::kNoticeableLoadBytes; ++i)
            bytes +=
                "Title" + QByteArray::number(i) + "=Трек\nLength" + QByteArray::number(i) + "=60\n";
        path = writeFile(dir, QStringLiteral("large.pls"), bytes);
    } else if (file == QLatin1String("small")) {
        path = cyrillic::kUtf8File;
    } else {
        // Sparse: refused before a byte is read.
        path = writeFile(dir, QStringLiteral("huge.pls"), QByteArray());
        QFile huge(path);
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(huge.resize(kMaxPlaylistFileBytes + 1));
    }
    // Whatever happens, no test after this one inherits a busy pointer.
    const auto reset = qScopeGuard([] {
        // Override cursors form a stack and one restore removes only the top, hence the loop. The
        // guard also runs when a failed check leaves the test early.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });

    Window w;
    // Lists instead of flags, so that the number of yields and messages is checked along with the
    // pointer.
    QList<bool> busyAtYield, busyAtMessage;
    w.toolkit.onYield = [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        busyAtYield << (cursor && cursor->shape() == Qt::WaitCursor);
        // Tries a load inside the running one. It must be refused before its own yield, or the
        // hook would run again and busyAtYield would hold more than one entry.
        if (secondLoadTried)
            w.load(cyrillic::kUtf8File);
    };
    w.toolkit.onMessage = [&] { busyAtMessage << (QApplication::overrideCursor() != nullptr); };
    w.load(path);

    const bool refused = file == QLatin1String("too large");
    QCOMPARE(w.mf.state().loaded, !refused);
    // A file refused for its size does not get as far as the yield, so the list stays empty.
    QCOMPARE(busyAtYield, refused ? QList<bool>() : QList<bool>{busyDuringLoad});
    // The box about a refused file comes with the ordinary pointer.
    QCOMPARE(busyAtMessage, refused ? QList<bool>{false} : QList<bool>());
    // After each kind of load the override must be gone, also when a second load was refused
    // half-way and could have upset the stack.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestMainWindowEverydayUse::quitKeys_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Ctrl+X") << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q);
}

void TestMainWindowEverydayUse::quitKeys() {
    QFETCH(QKeySequence, key);
    Window w;
    showActive(w.mf);
    QTest::keySequence(&w.mf, key);
    // A hidden window is the sign that the key closed it; both keys must have the same effect.
    QVERIFY(!w.mf.isVisible());
    // The menu still names the designed key.
    QCOMPARE(w.action("exit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowEverydayUse)
#include "test_main_window_everyday_use.moc"
