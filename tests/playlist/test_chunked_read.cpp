// Tests src/playlist/chunked_read: reads in chunks on several threads, against the reference.

#include "playlist/chunked_read.h"
#include "playlist/line_reading.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_reader.h"
#include "playlist/worker_threads.h"
#include "playlist_samples.h"
#include "playlist_soup.h"
#include "recording_consumer.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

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
    void nothingReadPastARead_data();
    void nothingReadPastARead();
    void keptWorkersServeManyReadings();
    void indexesStopOnAStopOrAThrow_data();
    void indexesStopOnAStopOrAThrow();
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

// A file read into the caller's buffer, which holds other bytes after what
// was read, as a buffer reused from a longer read does: a byte looked at past
// the end of a read is not the file's. The file may have grown since it was
// measured.
class CopyingSource : public PlaylistSource {
  public:
    CopyingSource(QByteArray bytes, std::int64_t measured)
        : bytes_(std::move(bytes)), measured_(measured) {}
    std::int64_t expectedSize() const override { return measured_; }
    QByteArrayView read(std::int64_t offset, qsizetype n, ReadBuffer& buffer, int& error) override {
        const QByteArrayView got = MemorySource(bytes_).read(offset, n, buffer, error);
        const QByteArrayView stray = "x=stray";
        buffer.resize(static_cast<std::size_t>(got.size() + stray.size()));
        std::copy(got.begin(), got.end(), buffer.begin());
        std::copy(stray.begin(), stray.end(), buffer.begin() + got.size());
        return QByteArrayView(buffer.data(), got.size());
    }

  private:
    QByteArray bytes_;
    std::int64_t measured_;
};

}  // namespace

void TestChunkedRead::chunksMatchReference_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray crlf = QByteArray(kTypicalPls).replace("\n", "\r\n");
    QTest::newRow("CR LF pairs") << crlf;
    QTest::newRow("CR only and blank lines") << QByteArray(kTypicalPls).replace("\n", "\r\r");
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
    QTest::newRow("CR LF") << QByteArray(kTypicalPls).replace("\n", "\r\n");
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
    const QByteArray bytes = QByteArray(kTypicalPls).repeated(20);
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
    const QByteArray bytes = QByteArray(kTypicalPls).repeated(20);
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
    const QByteArray measured = QByteArray(kTypicalPls).replace("\n", "\r\n").repeated(8);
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

void TestChunkedRead::nothingReadPastARead_data() {
    // The file as measured, and what it has grown by when it is read: the
    // last chunk ends in a CR whose LF is not yet known.
    QTest::addColumn<QByteArray>("measured");
    QTest::addColumn<QByteArray>("grown");
    QTest::newRow("one line, cut after its CR") << QByteArray("Title1=a\r") << QByteArray("\nb\n");
    QTest::newRow("lines before, the last cut after its CR")
        << QByteArray("Title1=a\nTitle2=b\r") << QByteArray("\nLength2=7\r\n");
    QTest::newRow("CR LF throughout, cut inside a pair")
        << QByteArray("[playlist]\r\nTitle1=a\r\nLength1=5\r\nTitle2=b\r")
        << QByteArray("\nLength2=6\r\n");
    QTest::newRow("CR alone before the cut") << QByteArray("a\rb\r\rc\r") << QByteArray("\n\r");
    QTest::newRow("not grown, last a CR alone") << QByteArray("a\r\nb\r") << QByteArray();
}

void TestChunkedRead::nothingReadPastARead() {
    // Chunk ends fall everywhere, the end of the last read among them; a CR
    // there is a CR LF or a CR alone only by what the file holds after it.
    QFETCH(QByteArray, measured);
    QFETCH(QByteArray, grown);
    const QByteArray actual = measured + grown;
    MemorySource whole(actual);
    RecordingConsumer onePass;
    QCOMPARE(readLines(whole, onePass), 0);
    for (int threads : {2, 3}) {
        for (std::int64_t chunk = 1; chunk <= measured.size(); ++chunk) {
            CopyingSource source(actual, measured.size());
            RecordingConsumer chunked(true);
            QCOMPARE(readLines(source, chunked, tinyChunks(threads, chunk)), 0);
            QVERIFY2(chunked.lines == onePass.lines,
                     qPrintable(QStringLiteral("%1 threads, chunks of %2 bytes: %3")
                                    .arg(threads)
                                    .arg(chunk)
                                    .arg(QString::fromLatin1(chunked.lines.join(' ')))));
        }
    }
}

void TestChunkedRead::keptWorkersServeManyReadings() {
    // One set of kept threads for reading after reading, a thrown one among
    // them: each reading gets the lines of one pass.
    KeptWorkers workers(3);
    QCOMPARE(workers.size(), 3);
    const QByteArray bytes = QByteArray(kTypicalPls).replace("\n", "\r\n").repeated(3);
    MemorySource whole(bytes);
    RecordingConsumer onePass;
    QCOMPARE(readLines(whole, onePass), 0);
    for (int round = 0; round < 30; ++round) {
        ReadOptions options = tinyChunks(1 + round % 3, 1 + round % 17);
        options.workers = &workers;
        if (round % 10 == 5) {
            UnrulySource throwing(bytes, bytes.size(), UnrulySource::Fault::Throw, 40);
            RecordingConsumer dropped(true);
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, readLines(throwing, dropped, options));
            continue;
        }
        RecordingConsumer chunked(true);
        QCOMPARE(readLines(whole, chunked, options), 0);
        QCOMPARE(chunked.lines, onePass.lines);
    }
}

void TestChunkedRead::indexesStopOnAStopOrAThrow_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("stopAt");   // the work sets the stop there; -1 never
    QTest::addColumn<int>("throwAt");  // the work throws there; -1 never
    QTest::newRow("every index, one thread") << 1 << -1 << -1;
    QTest::newRow("every index, four threads") << 4 << -1 << -1;
    QTest::newRow("a stop, one thread") << 1 << 40 << -1;
    QTest::newRow("a throw, one thread") << 1 << -1 << 40;
    QTest::newRow("a stop, four threads") << 4 << 40 << -1;
    QTest::newRow("a throw, four threads") << 4 << -1 << 40;
}

void TestChunkedRead::indexesStopOnAStopOrAThrow() {
    QFETCH(int, threads);
    QFETCH(int, stopAt);
    QFETCH(int, throwAt);
    constexpr std::size_t kCount = 1000;
    std::vector<std::atomic<int>> runs(kCount);
    std::atomic<int> states{0};
    std::atomic<bool> stop{false};
    const auto each = [&] {
        forEachIndex(
            kCount, threads, stop, [&states] { return ++states; },
            [&](std::size_t i, int) {
                ++runs[i];
                if (static_cast<int>(i) == stopAt)
                    stop = true;
                if (static_cast<int>(i) == throwAt)
                    throw std::bad_alloc();
            });
    };
    if (throwAt >= 0)
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, each());
    else
        each();
    // A state for each thread that ran, each index at most once.
    QVERIFY(states >= 1 && states <= threads);
    const int end = std::max(stopAt, throwAt);
    for (std::size_t i = 0; i < kCount; ++i) {
        if (end < 0 || (threads == 1 && static_cast<int>(i) <= end))
            QCOMPARE(runs[i].load(), 1);
        else if (threads == 1)
            QCOMPARE(runs[i].load(), 0);  // nothing after the stop
        else
            QVERIFY(runs[i] <= 1);
    }
}

QTEST_GUILESS_MAIN(TestChunkedRead)
#include "test_chunked_read.moc"
