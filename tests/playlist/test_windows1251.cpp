// Tests src/playlist/windows1251 against the system's Windows-1251 decoder.

#include "playlist/windows1251.h"
#include "reference_playlist.h"

#include <QStringDecoder>
#include <QTest>

using namespace korvelin;

class TestWindows1251 : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void windows1251MatchesSystemDecoder();
    void windows1251LongRuns();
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

QTEST_GUILESS_MAIN(TestWindows1251)
#include "test_windows1251.moc"
