// Tests src/playlist/playlist_data: texts as the list shows them, long cells cut.

#include "playlist/playlist_data.h"
#include "playlist/playlist_reader.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::playlist;

class TestPlaylistData : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void shownTexts_data();
    void shownTexts();
    void longCellsAreCutForTheList();
};

void TestPlaylistData::shownTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    const QString full(kMaxShownChars, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("Кино") << QStringLiteral("Кино");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("just fits") << full << full;
    QTest::newRow("one more") << full + QLatin1Char('b') << full + ellipsis;
    // A character outside the BMP across the cut is dropped whole.
    QTest::newRow("surrogate pair at the cut")
        << full.chopped(1) + QStringLiteral("\U0001F3B5") << full.chopped(1) + ellipsis;
}

void TestPlaylistData::shownTexts() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText(text), shown);
}

void TestPlaylistData::longCellsAreCutForTheList() {
    // Three-byte characters, so the cut falls inside a character's bytes.
    const QString title = QString(kMaxShownChars + 10, QChar(0x2116));
    const QByteArray length = "1" + QByteArray(kMaxShownChars * 2, '0');
    const LoadedPlaylist p = parsePlaylist("Title1=" + title.toUtf8() + "\nLength1=" + length +
                                           "\nLength1=5\nNumberOfEntries=" + length + "\n");
    const PlaylistRows& rows = *p.rows;
    const QString ellipsis(QChar(0x2026));
    QCOMPARE(rows.shownSubItem(0, 1), title.left(kMaxShownChars) + ellipsis);
    QCOMPARE(rows.subItem(0, 1), title);
    // A cut length has no room left for its suffix.
    QCOMPARE(rows.shownSubItem(0, 2), QString::fromLatin1(length.left(kMaxShownChars)) + ellipsis);
    QCOMPARE(rows.subItem(0, 2), QString::fromLatin1(length) + QStringLiteral(" сек."));
    QCOMPARE(rows.shownSubItem(0, 3), QStringLiteral("5 сек."));
    QCOMPARE(rows.shownSubItem(2, 1), QString::fromLatin1(length.left(kMaxShownChars)) + ellipsis);
    QCOMPARE(rows.shownSubItem(2, 2), QString());
}

QTEST_GUILESS_MAIN(TestPlaylistData)
#include "test_playlist_data.moc"
