// Tests src/playlist/windows1251 against the system's Windows-1251 decoder.

#include "playlist/windows1251.h"
#include "reference_playlist.h"

#include <QStringDecoder>
#include <QTest>

using namespace korvelin;
using namespace korvelin::playlist;

class TestWindows1251 : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void windows1251MatchesSystemDecoder();
    void windows1251LongRuns();
    void windows1251MixedBlocks_data();
    void windows1251MixedBlocks();
};

void TestWindows1251::windows1251MatchesSystemDecoder() {
    QStringDecoder system("windows-1251");
    QVERIFY(system.isValid());
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        QByteArray ours;
        appendWindows1251AsUtf8(ours, QByteArrayView(&byte, 1));
        const QString expected = system.decode(QByteArrayView(&byte, 1));
        // The one unassigned byte still gives one character of its own.
        if (b == 0x98)
            QCOMPARE(QString::fromUtf8(ours), QString(QChar(0x98)));
        else
            QCOMPARE(QString::fromUtf8(ours), expected);
    }
}

void TestWindows1251::windows1251LongRuns() {
    // Long runs of ASCII go across in blocks; each byte must still be its character.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i % 3 == 0 ? 0x80 + (i * 7) % 128 : 0x20 + (i * 13) % 95);
    bytes += QByteArray(70, 'q') + "\xff\xc0" + QByteArray(17, 'w');
    QByteArray ours;
    appendWindows1251AsUtf8(ours, bytes);
    QCOMPARE(QString::fromUtf8(ours), decodeReference(bytes));
}

// Each pattern is cut at every start and length, so
// that letters, ASCII and other bytes fall on every place of a block.
void TestWindows1251::windows1251MixedBlocks_data() {
    QTest::addColumn<QByteArray>("pattern");
    QByteArray letters;
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters += static_cast<char>(b);
    QTest::newRow("letters only") << letters;
    QTest::newRow("words") << QByteArray(
        "\xcf\xe5\xf1\xed\xff Love \xcd\xee\xf7\xfc Sky\xdf\xff"
        "ab\xc0\xff\xf0\xef\xe0 - \xc2\xe5\xf2\xe5\xf0.");
    QTest::newRow("letters and other high bytes") << QByteArray(
        "\xc5\xeb\xea\xe0\xa8\xb8\xc0\xff\x97\xe0\xe1\x80\xbf\xf0\xf1\xf2\xa0\xef\xee"
        "\xb9\xc1\xc2\xc3\xc4\xc5\xc6\x99\xfe");
    QTest::newRow("one letter in ASCII")
        << QByteArray(23, 'a') + "\xe9" + QByteArray(16, 'b') + "\xf0" + QByteArray(9, 'c');
}

void TestWindows1251::windows1251MixedBlocks() {
    QFETCH(QByteArray, pattern);
    const QByteArray bytes = pattern + pattern + pattern;
    constexpr char kGuard = 0x55;
    for (qsizetype from = 0; from < 17; ++from) {
        for (qsizetype n = 0; from + n <= bytes.size(); ++n) {
            const QByteArray in = bytes.mid(from, n);
            // Through the system's decoder: a piece may be valid UTF-8 too.
            const QByteArray expected = QString(QStringDecoder("windows-1251").decode(in)).toUtf8();
            // The writer may touch three bytes past the form, and no more.
            QByteArray out(expected.size() + 3 + 32, kGuard);
            char* end =
                writeWindows1251AsUtf8(in.constData(), in.constData() + in.size(), out.data());
            QCOMPARE(end - out.constData(), expected.size());
            QCOMPARE(windows1251Utf8Size(in.constData(), in.constData() + in.size()),
                     static_cast<std::size_t>(expected.size()));
            QCOMPARE(out.left(expected.size()), expected);
            QCOMPARE(out.mid(expected.size() + 3), QByteArray(32, kGuard));
        }
    }
}

QTEST_GUILESS_MAIN(TestWindows1251)
#include "test_windows1251.moc"
