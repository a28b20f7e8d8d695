// Tests src/app/shell_output: what a field shows of hostile bytes, long fields
// written in blocks, and writes that fail.

#include "app/shell_output.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

using namespace korvelin::app;

// Pins down how untrusted bytes become text that is harmless to show on a terminal: control
// characters and broken UTF-8 turn into escapes, valid letters pass unchanged. The table rows feed
// appendVisible directly, and the later tests go through ShellOutput, into memory or a descriptor,
// and visibleLines.
class TestShellOutput : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void visible_data();
    void visible();
    void longFieldInBlocks();
    void messages();
    void failedWrite();
};

void TestShellOutput::visible_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("shown");
    // The input holds a literal backslash and x01, not byte 1; backslashes are not doubled.
    QTest::newRow("plain text stays") << QByteArray("C:\\Музыка\\x01 a.mp3")
                                      << QByteArray("C:\\Музыка\\x01 a.mp3");
    // The explicit length keeps the bytes after the NUL, where a plain C string would end.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
    QTest::newRow("tab and line ends") << QByteArray("a\tb\nc\rd") << QByteArray("a\\x09b\\x0ac\\x0dd");
    QTest::newRow("title and clear") << QByteArray("\033]0;x\007\033[2J")
                                     << QByteArray("\\x1b]0;x\\x07\\x1b[2J");
    QTest::newRow("DEL") << QByteArray("\x7f") << QByteArray("\\x7f");
    QTest::newRow("C1 CSI") << QByteArray("a\xc2\x9b" "2J") << QByteArray("a\\u009b2J");
    QTest::newRow("after C1: no-break space stays") << QByteArray("\xc2\xa0") << QByteArray("\xc2\xa0");
    QTest::newRow("no UTF-8") << QByteArray("\xff\xd0") << QByteArray("\\xff\\xd0");
    QTest::newRow("cut sequence at the end") << QByteArray("я\xd1") << QByteArray("я\\xd1");
    // These would decode to U+D800, which UTF-8 forbids, so each byte is escaped.
    QTest::newRow("surrogate bytes") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x8e\xb5") << QByteArray("\xf0\x9f\x8e\xb5");
}

void TestShellOutput::visible() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, shown);
    // Starting non-empty shows that appendVisible keeps what is already there.
    QByteArray out = "x";
    appendVisible(out, field);
    QCOMPARE(out, "x" + shown);
}

void TestShellOutput::longFieldInBlocks() {
    // Two-byte letters across the block boundaries: none is cut and shown as bytes.
    const QByteArray field = QByteArray("ж").repeated(100000) + '\033';
    QByteArray memory;
    ShellOutput out(&memory);
    out.text("a\t");
    out.field(field);
    QVERIFY(out.flush());
    QCOMPARE(memory, "a\t" + QByteArray("ж").repeated(100000) + "\\x1b");
}

void TestShellOutput::messages() {
    // Unlike in a field, line feeds survive here.
    QCOMPARE(visibleLines(QStringLiteral("korvelin: «a\033b»\nkorvelin: c\n")),
             QByteArray("korvelin: «a\\x1bb»\nkorvelin: c\n"));
}

void TestShellOutput::failedWrite() {
    // On Linux this device opens normally but fails writes with ENOSPC.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        QSKIP("no /dev/full");
    ShellOutput out(fd);
    out.text("a\n");
    QVERIFY(!out.flush());
    QCOMPARE(out.error(), ENOSPC);
    out.text("b\n");
    QVERIFY(!out.flush());  // a failure stays
    ::close(fd);
    QCOMPARE(outputFailureText(ENOSPC),
             QStringLiteral("не удалось вывести результат: на устройстве нет места."));
}

QTEST_APPLESS_MAIN(TestShellOutput)
#include "test_shell_output.moc"
