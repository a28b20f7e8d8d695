// Tests src/playlist/line_reading: the lines and line ends a consumer is handed,
// in one piece and in pieces of every size, and the encoding decision.

#include "playlist/chunked_read.h"
#include "playlist/line_reading.h"
#include "recording_consumer.h"

#include <QTest>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Two table-driven tests: one compares the recorded lines and their ends, the other the chosen
// encoding and how often the consumer was started.
class TestLineReading : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void lines_data();
    void lines();
    void encoding_data();
    void encoding();
};

// An expected line is its text, a bar and the name of its end. Nothing follows the bar when the
// file stops without a line end, and an ended last line adds no empty line after it.
void TestLineReading::lines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
    QTest::newRow("LF, last ended") << QByteArray("a\nb\n") << QByteArrayList{"a|LF", "b|LF"};
    QTest::newRow("last not ended") << QByteArray("a\nb") << QByteArrayList{"a|LF", "b|"};
    QTest::newRow("CR LF is one end")
        << QByteArray("a\r\nb\r\n") << QByteArrayList{"a|CRLF", "b|CRLF"};
    QTest::newRow("CR alone") << QByteArray("a\rb\r") << QByteArrayList{"a|CR", "b|CR"};
    QTest::newRow("LF CR is two ends")
        << QByteArray("a\n\rb") << QByteArrayList{"a|LF", "|CR", "b|"};
    QTest::newRow("empty lines kept")
        << QByteArray("\n\r\n\r\nx") << QByteArrayList{"|LF", "|CRLF", "|CRLF", "x|"};
    // Only the CR directly before the LF pairs with it; the first CR ends a line of its own.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArrayList{"a|CR", "|CRLF", "b|"};
    QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd")
                           << QByteArrayList{"a|LF", "b|CRLF", "c|CR", "d|"};
    QTest::newRow("only CR") << QByteArray("\r") << QByteArrayList{"|CR"};
    // Longer than one block of the vector search, with ends at its edges.
    const QByteArray block = QByteArray(63, 'x') + "\r\n" + QByteArray(62, 'y') + "\r";
    // The first CR is byte 63 and its LF byte 64, the second pair is bytes 127 and 128, so both
    // pairs straddle a multiple of 64.
    QTest::newRow("ends at block edges")
        << block + "\nz"
        << QByteArrayList{QByteArray(63, 'x') + "|CRLF", QByteArray(62, 'y') + "|CRLF", "z|"};
}

void TestLineReading::lines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    MemorySource source(bytes);
    RecordingConsumer whole;
    QCOMPARE(readLines(source, whole), 0);
    QCOMPARE(whole.lines, lines);
    // Fed in pieces of every size, a line end cut between pieces stays one.
    for (qsizetype piece = 1; piece <= bytes.size(); ++piece) {
        RecordingConsumer parts;
        // The cutter is driven directly here, so the test announces the encoding and size to the
        // consumer itself.
        parts.start(TextEncoding::Utf8, bytes.size());
        LineCutter cutter(TextEncoding::Utf8, parts);
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            QVERIFY(
                cutter.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))));
        // Only finish() tells the cutter that no bytes follow, which settles a last line without
        // an end, such as "b" in "a\nb".
        QVERIFY(cutter.finish());
        QCOMPARE(parts.lines, lines);
    }
}

void TestLineReading::encoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("Title1=a\n") << true;
    QTest::newRow("UTF-8 Cyrillic") << QByteArray("Title1=\xd0\x81\n") << true;
    QTest::newRow("Windows-1251") << QByteArray("Title1=\xa8\n") << false;
    // 0xD0 opens a two-byte sequence; with its second byte absent, the whole file counts as
    // Windows-1251.
    QTest::newRow("cut-off sequence at the end") << QByteArray("a\n\xd0") << false;
    QTest::newRow("invalid after a CR") << QByteArray("a\r\xff\n") << false;
}

void TestLineReading::encoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    MemorySource source(bytes);
    RecordingConsumer consumer;
    // Starts as UTF-8, so the Windows-1251 rows pass only if readLines writes its decision here.
    TextEncoding encoding = TextEncoding::Utf8;
    QCOMPARE(readLines(source, consumer, {}, &encoding), 0);
    QCOMPARE(encoding, utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1251);
    QCOMPARE(consumer.encoding, encoding);
    // A reading abandoned as not UTF-8 starts again, forgetting what it took.
    QCOMPARE(consumer.starts, utf8 ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestLineReading)
#include "test_line_reading.moc"
