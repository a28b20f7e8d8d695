/*
 * Checks which track a title search returns for a given range and fragment. The titles of each
 * table row pass through the playlist reader first, so the search runs over titles stored the way
 * a load stores them. The result is a track number counted from 1, or 0 when nothing matches.
 */
#include "playlist/playlist_reader.h"
#include "search/title_search.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::playlist;

namespace {

// Titles as a load stores them, one title line each.
LoadedPlaylist titles(const QStringList& list) {
    QByteArray bytes;
    // An empty string still writes a title line and so still takes a track number, which the rows
    // with empty titles rely on.
    for (const QString& t : list)
        bytes += "Title=" + t.toUtf8() + "\n";
    return parsePlaylist(bytes);
}

}  // namespace

class TestTitleSearch : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void findTitle_data();
    void findTitle();
};

void TestTitleSearch::findTitle_data() {
    QTest::addColumn<QStringList>("titles");
    // Both ends of the range belong to it: "match on the last track" finds track 5 with last 5,
    // and "stops at last" misses it with last 4.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<int>("track");
    const QStringList songs{QStringLiteral("Кино - Группа крови"), QStringLiteral("Мой текст"),
                            QStringLiteral("a  b"), QString(), QStringLiteral("ab")};
    QTest::newRow("first match") << songs << 1 << 5 << QStringLiteral("Группа") << 1;
    // The search respects case: the title has a capital Г, the fragment a small one.
    QTest::newRow("case differs") << songs << 1 << 5 << QStringLiteral("группа") << 0;
    QTest::newRow("default text") << songs << 1 << 5 << QStringLiteral("текст") << 2;
    QTest::newRow("two blanks") << songs << 1 << 5 << QStringLiteral("  ") << 3;
    QTest::newRow("blanks need a run")
        << QStringList{QStringLiteral("a b")} << 1 << 1 << QStringLiteral("  ") << 0;
    QTest::newRow("fragment at the very end") << songs << 1 << 5 << QStringLiteral("крови") << 1;
    QTest::newRow("title shorter than fragment") << songs << 5 << 5 << QStringLiteral("abc") << 0;
    QTest::newRow("match on the last track") << songs << 1 << 5 << QStringLiteral("ab") << 5;
    QTest::newRow("starts at first") << songs << 2 << 5 << QStringLiteral("Кино") << 0;
    QTest::newRow("stops at last") << songs << 1 << 4 << QStringLiteral("ab") << 0;
    QTest::newRow("no tracks counted") << songs << 1 << 0 << QStringLiteral("a") << 0;
    // Both ends are beyond what can be searched in order: 7 is past the range's end and past the
    // five titles. The answer must be 0 without reading a title there.
    QTest::newRow("first past last") << songs << 7 << 5 << QStringLiteral("a") << 0;
    QTest::newRow("not across two titles")
        << QStringList{QStringLiteral("xa"), QStringLiteral("by")} << 1 << 2 << QStringLiteral("ab")
        << 0;
    // Laid end to end the titles read "xabab". The "ab" across the border must be rejected without
    // ending the search, which then finds the one inside track 2.
    QTest::newRow("after a match across titles")
        << QStringList{QStringLiteral("xa"), QStringLiteral("bab")} << 1 << 2
        << QStringLiteral("ab") << 2;
    // Track 4 is empty and cannot match even an empty fragment, so the answer is track 5.
    QTest::newRow("empty fragment skips empty titles") << songs << 4 << 5 << QString() << 5;
    QTest::newRow("empty title never matches")
        << QStringList{QString()} << 1 << 1 << QString() << 0;
    QTest::newRow("whole characters only")
        << QStringList{QStringLiteral("Ё")} << 1 << 1 << QString(QChar(0x401)) << 1;
}

void TestTitleSearch::findTitle() {
    QFETCH(QStringList, titles);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, fragment);
    QFETCH(int, track);
    // The "::" is needed because the fetched list of the same name hides the helper function. The
    // playlist is kept in a variable so that its rows live while the search reads them.
    const LoadedPlaylist p = ::titles(titles);
    QCOMPARE(search::findTitle(p.rows->tracks(), first, last, fragment), track);
}

QTEST_GUILESS_MAIN(TestTitleSearch)
#include "test_title_search.moc"
