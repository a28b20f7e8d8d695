// Tests src/playlist/playlist_reader: line ends, encodings, whole reads against the reference.

#include "playlist/chunked_read.h"
#include "playlist/playlist_builder.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_reader.h"
#include "playlist_samples.h"
#include "playlist_soup.h"

#include <QTest>

#include <cstdint>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

class TestPlaylistReader : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void lineEnds_data();
    void lineEnds();
    void decoding_data();
    void decoding();
    void piecesGiveTheSameLoad_data();
    void piecesGiveTheSameLoad();
    void readerMatchesLineByLineReference();
    void largeFilesMatchReference_data();
    void largeFilesMatchReference();
};

void TestPlaylistReader::lineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << QByteArray(kTypicalPls);
    QTest::newRow("CR LF") << QByteArray(kTypicalPls).replace("\n", "\r\n");
    QTest::newRow("CR") << QByteArray(kTypicalPls).replace("\n", "\r");
    QTest::newRow("no final end") << QByteArray(kTypicalPls).chopped(1);
    QTest::newRow("mixed") << QByteArray(kTypicalPls).replace("Length1=180\n", "Length1=180\r");
}

void TestPlaylistReader::lineEnds() {
    QFETCH(QByteArray, bytes);
    QCOMPARE(dumpRows(parsePlaylist(bytes)), dumpRows(parsePlaylist(kTypicalPls)));
}

void TestPlaylistReader::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("UTF-8 Cyrillic") << utf8("Title1=Привет\nTitle2=Ёж\n")
                                    << QStringList{QStringLiteral("Привет"), QStringLiteral("Ёж")};
    QTest::newRow("Windows-1251 Cyrillic")
        << QByteArray("Title1=\xcf\xf0\xe8\xe2\xe5\xf2\nTitle2=\xa8\xe6\n")
        << QStringList{QStringLiteral("Привет"), QStringLiteral("Ёж")};
    // One byte that is not UTF-8 makes the whole file Windows-1251.
    QTest::newRow("late invalid byte") << QByteArray("Title1=\xd0\x9f\nTitle2=\xb9\n")
                                       << QStringList{QStringLiteral("Рџ"), QStringLiteral("№")};
    QTest::newRow("BOM stays in the first line")
        << QByteArray("\xef\xbb\xbfTitle1=lost\nTitle2=kept\n")
        << QStringList{QStringLiteral("kept")};
    QTest::newRow("NUL inside a title")
        << QByteArray("Title1=a\0b\n", 11) << QStringList{QString::fromUtf8("a\0b", 3)};
}

void TestPlaylistReader::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    const LoadedPlaylist p = parsePlaylist(bytes);
    QStringList got;
    for (std::int32_t k = 1; k <= p.rows->tracks().count(); ++k)
        got << p.rows->tracks().title(k);
    QCOMPARE(got, titles);
}

void TestPlaylistReader::piecesGiveTheSameLoad_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    const QByteArray text = QByteArray(kTypicalPls).replace("\n", "\r\n") + "Title4=Ёлка без конца";
    QTest::newRow("UTF-8") << text << int(TextEncoding::Utf8);
    QTest::newRow("Windows-1251") << QByteArray("Title1=\xcf\xf0\xe8\r\nLength1=5\rTitle2=\xe2")
                                  << int(TextEncoding::Windows1251);
}

namespace {

// The list's load of bytes fed to the cutter in pieces of a given size.
LoadedPlaylist loadInPieces(QByteArrayView bytes, TextEncoding encoding, qsizetype piece) {
    PlaylistLoader loader;
    loader.start(encoding, bytes.size());
    LineCutter cutter(encoding, loader);
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        if (!cutter.feed(bytes.sliced(i, qMin<qsizetype>(piece, bytes.size() - i))))
            return {};
    }
    if (!cutter.finish())
        return {};
    loader.finish();
    return loader.take();
}

}  // namespace

void TestPlaylistReader::piecesGiveTheSameLoad() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    const auto enc = static_cast<TextEncoding>(encoding);
    const QStringList expected = dumpRows(loadInPieces(bytes, enc, bytes.size()));
    QVERIFY(!expected.isEmpty());
    // Pieces split lines, CR LF pairs and multi-byte characters.
    for (int piece = 1; piece <= 7; ++piece)
        QCOMPARE(dumpRows(loadInPieces(bytes, enc, piece)), expected);
}

void TestPlaylistReader::readerMatchesLineByLineReference() {
    PlaylistSoup soup(3);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = soup.lines(1 + static_cast<int>(soup.below(60)));
        if (round % 4 == 1)
            bytes = toWindows1251(bytes);
        else if (round % 4 == 2)
            bytes.insert(soup.below(static_cast<std::size_t>(bytes.size()) + 1), '\xe9');
        else if (round % 4 == 3)
            // Cells about as long as the list shows, the title's cut inside a character.
            bytes +=
                "Title7=" + QString(kMaxShownChars - 1 + soup.below(3), QChar(0x0416)).toUtf8() +
                "\nLength7=" + QByteArray(kMaxShownChars - 6 + soup.below(8), '9') + "\n" +
                soup.lines(3);
        const ReferenceLoad reference = referenceLoad(bytes);
        compareWithReference(parsePlaylist(bytes), reference);
        // The same bytes in chunks of a few bytes on several threads.
        ReadOptions chunks;
        chunks.threads = 2 + static_cast<int>(soup.below(3));
        chunks.chunkBytes = 1 + soup.below(40);
        chunks.minBytes = 0;
        compareWithReference(parsePlaylist(bytes, chunks), reference);
        if (QTest::currentTestFailed()) {
            qWarning("input: %s", bytes.toHex().constData());
            return;
        }
    }
}

void TestPlaylistReader::largeFilesMatchReference_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("UTF-8") << 0;
    QTest::newRow("Windows-1251") << 1;
    // Valid UTF-8 for the first pieces, so the first reader has sized its storage.
    QTest::newRow("invalid byte near the end") << 2;
    // The first chunks hold no row, so the storage sized from them is too small
    // and has to move while later parts are being filled in.
    QTest::newRow("rows only after the first chunks") << 3;
    // Tracks alone keep no table of their rows until the first other row.
    QTest::newRow("tracks alone for the first chunks") << 4;
    // A count line is stored as one row and shown as two, across every part.
    QTest::newRow("summary lines without values") << 5;
    // Few count lines among many tracks are found by their places.
    QTest::newRow("a count line now and then") << 6;
}

void TestPlaylistReader::largeFilesMatchReference() {
    // Past the size of a read piece and the sample the storage is sized from.
    QFETCH(int, kind);
    PlaylistSoup soup(static_cast<quint64>(17 + kind));
    QByteArray bytes;
    if (kind == 3)
        bytes = ("File1=" + QByteArray(2000, 'a') + "\n").repeated(300);
    if (kind == 4)
        bytes = QByteArray("Title1=\nTitle2=a\nLength2=5\n").repeated(100000);
    if (kind == 5)
        bytes = QByteArray("Num\nVer\nNum\nNumberOfEntries=2\nTitle\nLength=1\nNum\n").repeated(60000);
    if (kind == 6) {
        bytes = "NumberOfEntries=3\n";
        for (int i = 0; i < 30; ++i)
            bytes += QByteArray("Title1=a\nLength1=3\n").repeated(10000) + "Num\nVer\n";
    }
    while (bytes.size() < (5 << 20))
        bytes += soup.lines(1000);
    if (kind == 1)
        bytes = toWindows1251(bytes);
    if (kind == 2)
        bytes.insert(bytes.size() - 1000, '\xe9');
    const ReferenceLoad reference = referenceLoad(bytes);
    compareWithReference(parsePlaylist(bytes), reference);

    const TemporaryPlaylist file(bytes);
    QVERIFY(file.written());
    compareFileWithReference(file.path(), reference);
}

QTEST_GUILESS_MAIN(TestPlaylistReader)
#include "test_playlist_reader.moc"
