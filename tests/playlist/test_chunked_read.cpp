// Tests src/playlist/chunked_read: reads in chunks on several threads, against the reference.

#include "playlist/line_reading.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_reader.h"
#include "playlist_samples.h"
#include "playlist_soup.h"
#include "recording_consumer.h"

#include <QTest>

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

class TestChunkedRead : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void chunksMatchReference_data();
    void chunksMatchReference();
    void sizesAroundTheThreadingThreshold_data();
    void sizesAroundTheThreadingThreshold();
    void anyConsumerGetsTheLinesOfOnePass_data();
    void anyConsumerGetsTheLinesOfOnePass();
    void failedReadChangesNothing();
    void workerExceptionComesOut();
    void fileChangingWhileRead_data();
    void fileChangingWhileRead();
};

namespace {

ReadOptions tinyChunks(int threads, std::int64_t chunkBytes) {
    ReadOptions options;
    options.threads = threads;
    options.chunkBytes = chunkBytes;
    options.minBytes = 0;
    return options;
}

// Bytes in memory that misbehave from one offset on: fail, throw, or turn out
// shorter or longer than the size measured before reading.
class UnrulySource : public PlaylistSource {
  public:
    enum class Fault { None, Fail, Throw };
    UnrulySource(QByteArray bytes, std::int64_t expected, Fault fault = Fault::None,
                 std::int64_t faultFrom = 0)
        : bytes_(std::move(bytes)), expected_(expected), fault_(fault), faultFrom_(faultFrom) {}
    std::int64_t expectedSize() const override { return expected_; }
    QByteArrayView read(std::int64_t offset, qsizetype n, ReadBuffer& buffer, int& error) override {
        if (fault_ != Fault::None && offset >= faultFrom_) {
            if (fault_ == Fault::Throw)
                throw std::bad_alloc();
            error = EIO;
            return {};
        }
        return MemorySource(bytes_).read(offset, n, buffer, error);
    }

  private:
    QByteArray bytes_;
    std::int64_t expected_;
    Fault fault_;
    std::int64_t faultFrom_;
};

}  // namespace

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

void TestChunkedRead::anyConsumerGetsTheLinesOfOnePass_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray(kWinamp).replace("\n", "\r\n");
    QTest::newRow("CR alone, CR CR LF, blank lines")
        << QByteArray("a\rb\r\r\nc\n\n\r\rd\r\n\r\ne\r");
    QTest::newRow("Windows-1251") << QByteArray("\xc0\r\n\xe9\r\xff\n");
    QTest::newRow("no line end") << QByteArray("one line without an end");
}

void TestChunkedRead::anyConsumerGetsTheLinesOfOnePass() {
    // A consumer of its own, with the line ends it is told, read in chunks
    // whose ends fall everywhere, CR LF pairs cut in two among them.
    QFETCH(QByteArray, bytes);
    MemorySource source(bytes);
    RecordingConsumer onePass;
    QCOMPARE(readLines(source, onePass), 0);
    for (int threads : {2, 3}) {
        for (std::int64_t chunk = 1; chunk <= 9; ++chunk) {
            RecordingConsumer chunked(true);
            QCOMPARE(readLines(source, chunked, tinyChunks(threads, chunk)), 0);
            QCOMPARE(chunked.lines, onePass.lines);
            QCOMPARE(chunked.encoding, onePass.encoding);
            // The parts were placed, unless there is no line end to cut at.
            QCOMPARE(chunked.placed > 0, onePass.lines.size() > 1);
        }
    }
}

void TestChunkedRead::failedReadChangesNothing() {
    const QByteArray bytes = QByteArray(kWinamp).repeated(20);
    for (const qsizetype failAt : {qsizetype{0}, qsizetype{7}, qsizetype{300}, bytes.size() - 1}) {
        UnrulySource source(bytes, bytes.size(), UnrulySource::Fault::Fail, failAt);
        LoadedPlaylist out;
        out.caption = QStringLiteral("as before");
        // Returns, with every thread joined, and leaves the result alone.
        QCOMPARE(readPlaylist(source, out, tinyChunks(3, 16)), EIO);
        QCOMPARE(out.caption, QStringLiteral("as before"));
        QVERIFY(!out.rows);
    }
}

void TestChunkedRead::workerExceptionComesOut() {
    const QByteArray bytes = QByteArray(kWinamp).repeated(20);
    for (const qsizetype throwAt : {qsizetype{0}, qsizetype{100}, bytes.size() / 2}) {
        UnrulySource source(bytes, bytes.size(), UnrulySource::Fault::Throw, throwAt);
        LoadedPlaylist out;
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, readPlaylist(source, out, tinyChunks(4, 32)));
    }
}

void TestChunkedRead::fileChangingWhileRead_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("shrank to half") << -50;
    QTest::newRow("shrank by a byte") << -1;
    QTest::newRow("grew by a byte") << 1;
    QTest::newRow("grew to twice its size") << 100;
}

void TestChunkedRead::fileChangingWhileRead() {
    // Measured at one size, read at another: the playlist of what was read.
    QFETCH(int, change);
    const QByteArray measured = QByteArray(kWinamp).replace("\n", "\r\n").repeated(8);
    const qsizetype size = change == -1  ? measured.size() - 1
                           : change == 1 ? measured.size() + 1
                                         : measured.size() + measured.size() * change / 100;
    const QByteArray actual = size <= measured.size()
                                  ? measured.first(size)
                                  : measured + measured.first(size - measured.size());
    UnrulySource source(actual, measured.size());
    LoadedPlaylist out;
    QCOMPARE(readPlaylist(source, out, tinyChunks(3, 13)), 0);
    QCOMPARE(dumpRows(out), dumpRows(parsePlaylist(actual)));
}

QTEST_GUILESS_MAIN(TestChunkedRead)
#include "test_chunked_read.moc"
