// The two search commands on their own, over a recording list, menu entry and
// toolkit: what they ask of the user, mark and remember.

#include "fake_controls.h"
#include "fake_toolkit.h"

#include "playlist/loaded_playlist.h"
#include "playlist/playlist_reader.h"
#include "search/find_commands.h"
#include "state/main_state.h"

#include <QTest>

#include <initializer_list>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
using korvelin::testing::FakeListView;
using korvelin::testing::FakeMenuEntry;
using korvelin::testing::FakeToolkit;

namespace {

// Кино is in tracks 1, 2 and 4, which are rows 0, 1 and 3. Track 3 is the gap that a repeated
// search has to skip. There are no header lines, so a track's row is its number minus one.
const QByteArray kSongs =
    "Title1=Кино - Группа крови\nLength1=285\n"
    "Title2=Кино - Звезда по имени Солнце\nLength2=225\n"
    "Title3=ДДТ - Осень\nLength3=301\n"
    "Title4=Кино - Кукушка\nLength4=400\n";

// Colours the whole list's text. Find by name starts with it, which clears an earlier mark, and
// either command asks for it when it finds nothing.
const QString kNavy = QStringLiteral("setForeColor(0,0,128)");
const QString kNoMatch = QStringLiteral("information: Нет совпадений !");
const QString kNoWord = QStringLiteral("critical: Слово не введено. Поиск невозможен !");

// What marking a track's row asks of the list: its title red, then a scroll.
QStringList mark(int row) {
    return {QStringLiteral("setSubItemForeColor(%1,1,255,0,0)").arg(row),
            QStringLiteral("ensureVisible(%1)").arg(row)};
}
// Find next repaints after its mark.
QStringList markNext(int row) {
    return mark(row) << QStringLiteral("refresh()");
}

QStringList script(std::initializer_list<const char*> steps) {
    QStringList out;
    for (const char* step : steps)
        out << QString::fromUtf8(step);
    return out;
}

// The prefix keeps the message's style in the comparison, so the right text in the wrong kind of
// box still fails.
QString shown(const testing::Message& m) {
    return (m.style == toolkit::MsgStyle::Critical ? QStringLiteral("critical: ")
                                                   : QStringLiteral("information: ")) +
           m.text;
}

}  // namespace

// Each table row is a small session: flows() loads the playlist, replays the steps on one state
// and one set of fakes, then compares the recorded calls and messages and what the state and the
// menu entry hold at the end.
class TestFindCommands : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void flows_data();
    void flows();
};

void TestFindCommands::flows_data() {
    QTest::addColumn<QByteArray>("playlist");
    // "find:TEXT" answers Find by name with TEXT ("find:" cancels); "next" is Find next.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("messages");
    // The track where Find next starts, counted from 1: a match on track 1 leaves 2, one on track
    // 4 leaves 5. It is still 0 while nothing has matched. curItem, in contrast, is a list row
    // counted from 0.
    QTest::addColumn<int>("findPos");
    QTest::addColumn<qint64>("curItem");  // the load leaves the last row, 3 for kSongs
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("caption");

    const QString kino = QStringLiteral("Найти далее (Кино)");
    QTest::newRow("first match") << kSongs << script({"find:Кино"})
                                 << (QStringList{kNavy} + mark(0)) << QStringList{} << 2
                                 << qint64{0} << true << kino;
    // The first "next" starts at track 2 and marks row 1. The second starts at 3, skips ДДТ and
    // marks row 3, which leaves position 5. The last two start past the four tracks, so each
    // repaints in navy, reports no match and keeps position and row.
    QTest::newRow("next, next, then no more and no wrap")
        << kSongs << script({"find:Кино", "next", "next", "next", "next"})
        << (QStringList{kNavy} + mark(0) + markNext(1) + markNext(3) + QStringList{kNavy} +
            QStringList{kNavy})
        << QStringList{kNoMatch, kNoMatch} << 5 << qint64{3} << true << kino;
    // The list turns navy twice, once before the search and once after it fails. With no match
    // yet, Find next stays disabled and has no caption.
    QTest::newRow("no match") << kSongs << script({"find:нигде"}) << QStringList{kNavy, kNavy}
                              << QStringList{kNoMatch} << 0 << qint64{3} << false << QString();
    QTest::newRow("the default word is searched like any other")
        << kSongs << script({"find:текст"}) << QStringList{kNavy, kNavy} << QStringList{kNoMatch}
        << 0 << qint64{3} << false << QString();
    // An empty answer ends the command before the list is touched, hence no calls at all.
    QTest::newRow("empty answer before any search")
        << kSongs << script({"find:"}) << QStringList{} << QStringList{kNoWord} << 0 << qint64{3}
        << false << QString();
    // Only the fragment changes here: flows() expects find_text to be empty afterwards, while the
    // caption still names Кино.
    QTest::newRow("cancel keeps the mark, the position and Find next")
        << kSongs << script({"find:Кино", "find:"}) << (QStringList{kNavy} + mark(0))
        << QStringList{kNoWord} << 2 << qint64{0} << true << kino;
    // Of the last three repaints two belong to the failed Find by name and one to the failed Find
    // next. That one looks for the new fragment from position 2, although the caption still shows
    // the old one.
    QTest::newRow("a new fragment without a match keeps the caption and the position")
        << kSongs << script({"find:Кино", "find:нигде", "next"})
        << (QStringList{kNavy} + mark(0) + QStringList{kNavy, kNavy, kNavy})
        << QStringList{kNoMatch, kNoMatch} << 2 << qint64{0} << true << kino;
    // The second Find by name marks row 0 again and sets the position back from 3 to 2.
    QTest::newRow("find by name starts over at the first track")
        << kSongs << script({"find:Кино", "next", "find:Кино"})
        << (QStringList{kNavy} + mark(0) + markNext(1) + QStringList{kNavy} + mark(0))
        << QStringList{} << 2 << qint64{0} << true << kino;
    // The empty answer has replaced "a" as the fragment, and the position is still 2. Track 2 has
    // an empty title and is passed over, so track 3 in row 2 is marked and the position becomes 4.
    QTest::newRow("after an empty answer Find next takes any title with a character")
        << QByteArray("Title1=a\nTitle2=\nTitle3=c\n") << script({"find:a", "find:", "next"})
        << (QStringList{kNavy} + mark(0) + markNext(2)) << QStringList{kNoWord} << 4 << qint64{2}
        << true << QStringLiteral("Найти далее (a)");
    // Menus commonly read an ampersand as the mark of an access key. The caption passed to the
    // entry must still hold the single sign, neither doubled nor dropped.
    QTest::newRow("caption with an ampersand, as typed")
        << QByteArray("Title1=Rock & Roll\n") << script({"find:k & R"})
        << (QStringList{kNavy} + mark(0)) << QStringList{} << 2 << qint64{0} << true
        << QStringLiteral("Найти далее (k & R)");
    QTest::newRow("caption with a tab, as typed")
        << QByteArray("Title1=до\tпосле\n") << script({"find:до\tпосле"})
        << (QStringList{kNavy} + mark(0)) << QStringList{} << 2 << qint64{0} << true
        << QStringLiteral("Найти далее (до\tпосле)");
    // The three header lines take rows 0 to 2, so track 2 stands in row 4. The position counts
    // tracks, not rows, and becomes 3.
    QTest::newRow("summary rows before the tracks")
        << QByteArray("[playlist]\nVersion=2\nNumberOfEntries=2\nTitle1=one\nTitle2=two\n")
        << script({"find:two"}) << (QStringList{kNavy} + mark(4)) << QStringList{} << 3 << qint64{4}
        << true << QStringLiteral("Найти далее (two)");
}

void TestFindCommands::flows() {
    QFETCH(QByteArray, playlist);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, messages);
    QFETCH(int, findPos);
    QFETCH(qint64, curItem);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, caption);

    const LoadedPlaylist load = parsePlaylist(playlist);
    MainState state;
    // The state is new for each table row, so the position starts at 0 and the current row is the
    // one the load set.
    state.takeLoaded(load);
    FakeToolkit toolkit;
    FakeListView list;
    list.rows = load.rows;
    FakeMenuEntry next;
    const search::SearchControls controls{toolkit, list, next};

    QString lastAnswer;
    int asked = 0;
    for (const QString& step : steps) {
        // The answer is queued before the command runs, because the command asks for it at once.
        // For "find:" alone mid(5) is empty, which stands for a cancelled dialog.
        if (step.startsWith(QLatin1String("find:"))) {
            lastAnswer = step.mid(5);
            toolkit.inputAnswers << lastAnswer;
            search::findByName(state, controls);
            ++asked;
        } else {
            search::findNext(state, controls);
        }
    }

    // The whole sequence is compared, so an extra, missing or reordered call fails as well as a
    // wrong one.
    QCOMPARE(list.calls, calls);
    QStringList shownMessages;
    for (const testing::Message& m : toolkit.messages) {
        shownMessages << shown(m);
        QVERIFY(m.title.isEmpty());  // the program's title
    }
    QCOMPARE(shownMessages, messages);
    // One dialog for each Find by name also proves that Find next never asks.
    QCOMPARE(toolkit.inputs.size(), asked);
    for (const testing::InputRequest& input : toolkit.inputs) {
        QCOMPARE(input.prompt, QStringLiteral("Введите фрагмент названия"));
        QCOMPARE(input.title, QStringLiteral("Поиск"));
        QCOMPARE(input.defaultText, QStringLiteral("текст"));
    }
    // The last answer is the fragment, even an empty one.
    QCOMPARE(state.find_text, lastAnswer);
    QCOMPARE(state.find_pos, findPos);
    QCOMPARE(state.cur_item, curItem);
    QCOMPARE(next.enabled, nextEnabled);
    QCOMPARE(next.caption, caption);
}

QTEST_GUILESS_MAIN(TestFindCommands)
#include "test_find_commands.moc"
