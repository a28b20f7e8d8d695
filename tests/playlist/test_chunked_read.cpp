// Tests src/playlist/chunked_read: reads in chunks on several threads, against the reference.

#include "playlist/line_reading.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_reader.h"
#include "playlist_samples.h"
#include "playlist_soup.h"

#include <QTest>

#include <cstdint>

using namespace korvelin;
using namespace korvelin::testing;

class TestChunkedRead : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void chunksMatchReference_data();
    void chunksMatchReference();
    void sizesAroundTheThreadingThreshold_data();
    void sizesAroundTheThreadingThreshold();
};

void TestChunkedRead::chunksMatchReference_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray crlf = QByteArray(kWinamp).replace("\n", "\r\n");
    QTest::newRow("CR LF pairs") << crlf;
    QTest::newRow("CR only and blank lines") << QByteArray(kWinamp).replace("\n", "\r\r");
    QTest::newRow("multi-byte characters")
        << utf8("Title1=Ёж — ночь\nLength1=5\nTitle2=\xf0\x9f\x8e\xb5№Ω\nPlaylistName=Ёлка\n");
    // Each length goes to the track before it, many chunks back.
    QTest::newRow("lengths far from their row")
        << utf8("Title1=a\n") + QByteArray("Length1=7\n").repeated(12) + "Title2=b\nLength2=1\n";
    // The total's rounding depends on the parity of the total before each half.
    QTest::newRow("half seconds") << utf8(
        "Title1=a\nLength1=0.5\nTitle2=b\nLength2=1\nTitle3=c\nLength3=2.5\n"
        "Title4=d\nLength4=1.5\nTitle5=e\nLength5=3\nTitle6=f\nLength6=0.5\n"
        "Title7=g\nLength7=2147483647.5\nTitle8=h\nLength8=1.25\n");
    QTest::newRow("lengths before any row")
        << utf8("Length0=40\nLength0=2.5\nLen=x\nTitle1=a\nLength1=60\n");
    QTest::newRow("entry count and version late") << utf8(
        "Title1=a\nTitle2=b\nTitle3=c\nNumberOfEntries=3\nLength9=4\nVersion=2\n"
        "Title4=d\nVersion=3\nPlaylistName=x\nTitle5=e\n");
    QTest::newRow("Windows-1251") << toWindows1251(crlf + "Title4=Ёлка без конца\r\nLength4=2.5");
    // Only the last chunk tells that the file is Windows-1251.
    QTest::newRow("non-UTF-8 byte at the end")
        << utf8("Title1=Ночь\nLength1=3\nTitle2=b\nLength2=4\nTitle3=\xe9");
    QTest::newRow("no line end at all") << utf8("Title1=one long line without an end");
}

void TestChunkedRead::chunksMatchReference() {
    QFETCH(QByteArray, bytes);
    const ReferenceLoad reference = referenceLoad(bytes);
    const TemporaryPlaylist file(bytes);
    QVERIFY(file.written());
    // Chunk ends fall at every place of every line, inside CR LF pairs and
    // multi-byte characters among them.
    for (int threads : {2, 5}) {
        for (std::int64_t chunk = 1; chunk <= 24; ++chunk) {
            ReadOptions options;
            options.threads = threads;
            options.chunkBytes = chunk;
            options.minBytes = 0;
            compareWithReference(parsePlaylist(bytes, options), reference);
            compareFileWithReference(file.path(), reference, options);
            if (QTest::currentTestFailed()) {
                qWarning("threads %d, chunks of %lld bytes", threads,
                         static_cast<long long>(chunk));
                return;
            }
        }
    }
}

void TestChunkedRead::sizesAroundTheThreadingThreshold_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("windows1251");
    QTest::newRow("just below") << qsizetype(kParallelMinBytes - 1) << false;
    QTest::newRow("at it") << qsizetype(kParallelMinBytes) << false;
    QTest::newRow("just above, Windows-1251") << qsizetype(kParallelMinBytes + 1) << true;
}

void TestChunkedRead::sizesAroundTheThreadingThreshold() {
    // Files as the window reads them, with the reader's own choice of threads.
    QFETCH(qsizetype, size);
    QFETCH(bool, windows1251);
    PlaylistSoup soup(static_cast<quint64>(size));
    QByteArray text;
    QByteArray bytes;
    while (bytes.size() < size) {
        text += soup.lines(100);
        bytes = windows1251 ? toWindows1251(text) : text;
    }
    // Cut after the last whole line and filled up with ASCII, so the UTF-8
    // file stays UTF-8.
    bytes.truncate(size);
    const qsizetype lastEnd = bytes.lastIndexOf('\n') + 1;
    bytes.replace(lastEnd, size - lastEnd, QByteArray(size - lastEnd, 'x'));
    QCOMPARE(bytes.size(), size);
    const TemporaryPlaylist file(bytes);
    QVERIFY(file.written());
    compareFileWithReference(file.path(), referenceLoad(bytes));
}

QTEST_GUILESS_MAIN(TestChunkedRead)
#include "test_chunked_read.moc"
