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
    void shownCellSaysWhetherItWasCut_data();
    void shownCellSaysWhetherItWasCut();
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

void TestPlaylistData::shownCellSaysWhetherItWasCut_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("subItem");
    QTest::addColumn<bool>("cut");
    const auto digits = [](qsizetype n) { return QByteArray(n, '7'); };
    const auto letters = [](qsizetype n, QChar c) { return QString(n, c).toUtf8(); };
    const auto track = [](const QByteArray& title, const QByteArray& length) {
        return "Title1=" + title + "\nLength1=" + length + "\n";
    };
    // A length shown whole keeps its suffix, which takes it past the limit.
    for (const qsizetype n : {kMaxShownChars - 4, kMaxShownChars})
        QTest::addRow("length of %lld", static_cast<long long>(n))
            << track("a", digits(n)) << 0 << 2 << false;
    QTest::newRow("length one past the limit")
        << track("a", digits(kMaxShownChars + 1)) << 0 << 2 << true;
    QTest::newRow("title at the limit") << track(digits(kMaxShownChars), "1") << 0 << 1 << false;
    QTest::newRow("title one past the limit")
        << track(digits(kMaxShownChars + 1), "1") << 0 << 1 << true;
    // Three bytes a character: the whole text fits the bytes first decoded, or not.
    QTest::newRow("three-byte title at the limit")
        << track(letters(kMaxShownChars, QChar(0x2116)), "1") << 0 << 1 << false;
    QTest::newRow("three-byte title one past the limit")
        << track(letters(kMaxShownChars + 1, QChar(0x2116)), "1") << 0 << 1 << true;
    QTest::newRow("three-byte title far past the limit")
        << track(letters(2 * kMaxShownChars, QChar(0x2116)), "1") << 0 << 1 << true;
    // The entry-count row comes after an empty one; its value has no suffix.
    QTest::newRow("entry count at the limit") << "NumberOfEntries=" + digits(kMaxShownChars) + "\n"
                                              << 1 << 1 << false;
    QTest::newRow("entry count one past the limit")
        << "NumberOfEntries=" + digits(kMaxShownChars + 1) + "\n"
        << 1 << 1 << true;
    QTest::newRow("past the last sub-item") << track("a", "1") << 0 << 3 << false;
}

void TestPlaylistData::shownCellSaysWhetherItWasCut() {
    QFETCH(QByteArray, file);
    QFETCH(int, row);
    QFETCH(int, subItem);
    QFETCH(bool, cut);
    const LoadedPlaylist p = parsePlaylist(file);
    const auto r = static_cast<std::size_t>(row);
    const auto s = static_cast<std::uint32_t>(subItem);
    const ShownCell cell = p.rows->shownCell(r, s);
    QCOMPARE(cell.cut, cut);
    QCOMPARE(cell.text, p.rows->shownSubItem(r, s));
    // Whole means the shown text is the cell's text.
    QCOMPARE(cell.text == p.rows->subItem(r, s), !cut);
}

QTEST_GUILESS_MAIN(TestPlaylistData)
#include "test_playlist_data.moc"
