/*
 * Runs title searches on small playlists and checks marks, captions, messages and the stored
 * position. The toolkit hands out queued answers in place of the input box, the menu actions start
 * the search, and the marks are read back from the text colour in the list's model. Find_by_name
 * starts at the first track, while Find_next goes on from find_pos, which is the 1-based number of
 * the track after the last match. That position, the fragment and the action's caption outlive a
 * failed search and are updated separately, so many tests check them side by side.
 */
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "qt_toolkit/playlist_model.h"

#include <QAction>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

namespace {

const QColor kRed(255, 0, 0);
// The colour of a title that has not been marked.
const QColor kNavy(0, 0, 128);

// Tracks 1, 2 and 4 contain "Кино" and track 3 does not, so a run of searches has a gap to step
// over.
const QByteArray kSongs =
    "[playlist]\n"
    "Title1=Кино - Группа крови\nLength1=285\n"
    "Title2=Кино - Звезда по имени Солнце\nLength2=225\n"
    "Title3=ДДТ - Осень\nLength3=301\n"
    "Title4=Кино - Кукушка\nLength4=400\n"
    "NumberOfEntries=4\nVersion=2\n";

// A Window with a playlist already loaded. Its file lives in a folder owned by the object, which
// is removed along with it.
struct FindWindow : Window {
    QTemporaryDir dir;

    explicit FindWindow(const QByteArray& playlist = kSongs) {
        load(writeFile(dir, QStringLiteral("songs.pls"), playlist));
    }
    void findByName(const QString& answer) {
        // Queued before the trigger, because the search asks for its answer while the action is
        // running.
        toolkit.inputAnswers.append(answer);
        action("Find_by_name")->trigger();
    }
    void findNext() { action("Find_next")->trigger(); }
    QColor titleColor(int row) const {
        return list()->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>();
    }
    // Adds a row once for each red cell, so a result of {0} also says that only one cell in row 0
    // is marked.
    QList<int> redRows() const {
        QList<int> out;
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            for (int c = 0; c < list()->model()->columnCount(); ++c) {
                if (list()->model()->index(r, c).data(Qt::ForegroundRole).value<QColor>() == kRed)
                    out << r;
            }
        }
        return out;
    }
    QString lastMessage() const {
        return toolkit.messages.isEmpty() ? QString() : toolkit.messages.last().text;
    }
};

}  // namespace

class TestMainWindowFind : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void disabledBeforeALoad();
    void firstMatchThenNextThenNoMore();
    void inputBoxTexts();
    void cancelOrEmptyAnswer();
    void newFragmentWithoutMatchKeepsCaptionAndPosition();
    void emptyFragmentThenNext();
    void findByNameStartsAtTheFirstTrack();
    void reloadThenFindNext();
    void marksTheTracksOwnRow();
    void fragmentShownLiterally();
    void tabInFragmentStaysInTheCaption();
    void markScrollsWithoutSelecting();
};

void TestMainWindowFind::disabledBeforeALoad() {
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    // An answer lies ready, so a search that did start would find a fragment. The empty list of
    // inputs shows that the keys did not even open the box.
    w.toolkit.inputAnswers << QStringLiteral("x");
    QTest::keyClick(&w.mf, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&w.mf, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w.toolkit.inputs.isEmpty());
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowFind::firstMatchThenNextThenNoMore() {
    FindWindow w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    w.toolkit.inputAnswers << QStringLiteral("Кино");
    QTest::keyClick(&w.mf, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.redRows(), QList<int>{0});
    // The match is track 1, so the next search begins at track 2. cur_item is the row instead,
    // counted from 0.
    QCOMPARE(w.mf.state().find_pos, 2);
    QCOMPARE(w.mf.state().cur_item, 0);
    QVERIFY(w.action("Find_next")->isEnabled());
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (Кино)"));
    QVERIFY(w.toolkit.messages.isEmpty());
    QCOMPARE(w.titleColor(2), kNavy);

    QTest::keyClick(&w.mf, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.redRows(), (QList<int>{0, 1}));  // marks accumulate
    w.findNext();
    // Going on from track 3, the search passes "ДДТ - Осень" and marks row 3, which is track 4.
    QCOMPARE(w.redRows(), (QList<int>{0, 1, 3}));
    // 5 is one past the last of the four tracks, so any further search has nothing left to look
    // at.
    QCOMPARE(w.mf.state().find_pos, 5);

    // No wrap: every further Find next reports the same and keeps the position.
    for (int i = 0; i < 2; ++i) {
        w.findNext();
        QCOMPARE(w.toolkit.messages.size(), i + 1);
        QCOMPARE(w.lastMessage(), QStringLiteral("Нет совпадений !"));
        QCOMPARE(w.toolkit.messages.last().style, MsgStyle::Information);
        QVERIFY(w.toolkit.messages.last().title.isEmpty());
        QCOMPARE(w.mf.state().find_pos, 5);
    }
    QCOMPARE(w.titleColor(2), kNavy);
}

void TestMainWindowFind::inputBoxTexts() {
    FindWindow w;
    w.findByName(QStringLiteral("текст"));
    QCOMPARE(w.toolkit.inputs.size(), 1);
    QCOMPARE(w.toolkit.inputs[0].prompt, QStringLiteral("Введите фрагмент названия"));
    QCOMPARE(w.toolkit.inputs[0].title, QStringLiteral("Поиск"));
    QCOMPARE(w.toolkit.inputs[0].defaultText, QStringLiteral("текст"));
    // The default word is searched like any other.
    QCOMPARE(w.lastMessage(), QStringLiteral("Нет совпадений !"));
    QCOMPARE(w.mf.state().find_text, QStringLiteral("текст"));
    // Find_next is enabled by a match, not by a fragment being entered.
    QVERIFY(!w.action("Find_next")->isEnabled());
}

void TestMainWindowFind::cancelOrEmptyAnswer() {
    FindWindow w;
    w.findByName(QStringLiteral("Кино"));
    w.findByName(QString());  // a cancel gives the same empty answer
    QCOMPARE(w.lastMessage(), QStringLiteral("Слово не введено. Поиск невозможен !"));
    QCOMPARE(w.toolkit.messages.last().style, MsgStyle::Critical);
    // The empty answer replaces the stored fragment, yet the position, the mark and the caption
    // stay with the last successful search.
    QVERIFY(w.mf.state().find_text.isEmpty());
    QCOMPARE(w.mf.state().find_pos, 2);
    QCOMPARE(w.redRows(), QList<int>{0});
    QVERIFY(w.action("Find_next")->isEnabled());
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (Кино)"));
}

void TestMainWindowFind::newFragmentWithoutMatchKeepsCaptionAndPosition() {
    FindWindow w;
    w.findByName(QStringLiteral("Кино"));
    w.findByName(QStringLiteral("Осень"));
    QCOMPARE(w.redRows(), (QList<int>{0, 2}));
    // "Осень" is in track 3, so the position is 4.
    QCOMPARE(w.mf.state().find_pos, 4);
    w.findByName(QStringLiteral("нигде"));
    QCOMPARE(w.lastMessage(), QStringLiteral("Нет совпадений !"));
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (Осень)"));
    QCOMPARE(w.mf.state().find_pos, 4);
    // The fragment is replaced even though nothing matched, so it now differs from the one in the
    // caption.
    QCOMPARE(w.mf.state().find_text, QStringLiteral("нигде"));
    // Find next now looks for the new fragment from the old position.
    w.toolkit.messages.clear();
    w.findNext();
    QCOMPARE(w.lastMessage(), QStringLiteral("Нет совпадений !"));
}

void TestMainWindowFind::emptyFragmentThenNext() {
    // Lines without the [playlist] header load as well, and a title may be empty.
    FindWindow w("Title1=a\nTitle2=\nTitle3=c\n");
    w.findByName(QStringLiteral("a"));
    w.findByName(QString());
    w.toolkit.messages.clear();
    w.findNext();  // any title with a character matches; the empty one is skipped
    // The first search left the position at 2. Track 2 has no characters to match, so track 3 is
    // the one marked.
    QCOMPARE(w.redRows(), (QList<int>{0, 2}));
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestMainWindowFind::findByNameStartsAtTheFirstTrack() {
    FindWindow w;
    w.findByName(QStringLiteral("Кино"));
    w.findNext();
    w.findByName(QStringLiteral("Кино"));
    // Falls back from 3 to 2, since a search by name begins at track 1 again. The marks of the
    // earlier searches remain.
    QCOMPARE(w.mf.state().find_pos, 2);
    QCOMPARE(w.redRows(), (QList<int>{0, 1}));
}

void TestMainWindowFind::reloadThenFindNext() {
    FindWindow w;
    w.findByName(QStringLiteral("Кино"));
    QTemporaryDir dir;
    w.load(writeFile(dir, QStringLiteral("other.pls"),
                     "Title1=Кино - A\nTitle2=Кино - B\nTitle3=Кино - C\n"));
    QVERIFY(w.redRows().isEmpty());  // marks go with their rows
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (Кино)"));
    w.findNext();  // resumes at the old position in the new list
    // Track 1 of the new list matches too but is passed over, because the kept position is 2.
    QCOMPARE(w.redRows(), QList<int>{1});
    QCOMPARE(w.mf.state().find_pos, 3);
}

void TestMainWindowFind::marksTheTracksOwnRow() {
    // Summary rows before the tracks: the mark still lands on the track's row.
    FindWindow w("[playlist]\nVersion=2\nNumberOfEntries=2\nTitle1=one\nTitle2=two\n");
    w.findByName(QStringLiteral("two"));
    QCOMPARE(w.redRows(), QList<int>{4});
    // The second track sits in row 4 because summary rows come first. A mark placed by track
    // number would land on the wrong row.
    QCOMPARE(w.mf.state().cur_item, 4);
    QCOMPARE(w.list()->model()->index(4, 1).data().toString(), QStringLiteral("two"));
}

void TestMainWindowFind::fragmentShownLiterally() {
    FindWindow w("Title1=Rock & Roll\n");
    w.findByName(QStringLiteral("k & R"));
    // A single ampersand in an action's text marks a keyboard mnemonic, so it is doubled to be
    // shown. iconText gives the text back with one.
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (k && R)"));
    QCOMPARE(w.action("Find_next")->iconText(), QStringLiteral("Найти далее (k & R)"));
}

void TestMainWindowFind::tabInFragmentStaysInTheCaption() {
    FindWindow w("Title1=до\tпосле\n");
    w.findByName(QStringLiteral("до\tпосле"));
    QVERIFY(w.action("Find_next")->isEnabled());
    // Qt takes what follows a tab for the shortcut column.
    QCOMPARE(w.action("Find_next")->text(), QStringLiteral("Найти далее (до после)"));
    // Only the caption has the tab replaced. The stored fragment keeps it, otherwise it would no
    // longer match the title.
    QCOMPARE(w.mf.state().find_text, QStringLiteral("до\tпосле"));
}

void TestMainWindowFind::markScrollsWithoutSelecting() {
    QByteArray bytes;
    for (int i = 1; i <= 400; ++i)
        bytes += "Title" + QByteArray::number(i) + "=track " + QByteArray::number(i) + "\n";
    // The key has no number but still gives a row of its own: the 401st track, in row 400.
    bytes += "Title=последний\n";
    FindWindow w(bytes);
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    w.list()->setFocus();
    w.findByName(QStringLiteral("последний"));
    qt_toolkit::QtListView* list = w.list();
    // The whole cell must be in view, not just a part of it.
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(400, 1))));
    QVERIFY(!list->selectionModel()->hasSelection());
    // The current row stays where it was as well, so moving on with the keyboard does not start
    // from the match.
    QCOMPARE(list->currentIndex().row() == 400, false);
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowFind)
#include "test_main_window_find.moc"
