// Tests src/playlist/playlist_file: reading from files, and why a file cannot be read.

#include "playlist/playlist_file.h"
#include "playlist_samples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "memory_limit.h"

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Checks loading a playlist by path, where the result holds either a playlist or an error text.
// The failure tests expect no playlist and look for the reason in the message. The success tests
// read fixture files, comparing them with fixed values or with a reference load of the same bytes.
// The last test writes a large file of its own and reads it under a memory limit.
class TestPlaylistFile : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fileFailures_data();
    void fileFailures();
    void fileReadsBothEncodings();
    void fixturesMatchReference_data();
    void fixturesMatchReference();
    void fileTooLargeForMemory();
};

// Qt Test calls this before fileFailures, which then runs once for each row.
void TestPlaylistFile::fileFailures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/x.pls")
                             << QStringLiteral("файл не найден");
    QTest::newRow("folder") << QDir::tempPath() << QStringLiteral("это папка, а не файл");
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QStringLiteral("это не обычный файл");
}

void TestPlaylistFile::fileFailures() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const FileLoad load = readPlaylistFile(path);
    QVERIFY(!load.playlist);
    // The message must quote the path as it was passed in, so the user can tell which file failed.
    QVERIFY2(load.error.contains(QStringLiteral("«") + path + QStringLiteral("»")),
             qPrintable(load.error));
    QVERIFY2(load.error.contains(reason), qPrintable(load.error));
}

void TestPlaylistFile::fileReadsBothEncodings() {
    for (const char* name : {"cyrillic_utf8.pls", "cyrillic_cp1251.pls"}) {
        const FileLoad load = readPlaylistFile(fixturePath(QLatin1String(name)));
        // A failed check returns from the test here, so the lines below never dereference an empty
        // playlist.
        QVERIFY2(load.playlist, qPrintable(load.error));
        QCOMPARE(load.playlist->rows->tracks().title(1), QStringLiteral("Кино - Группа крови"));
        // Both fixtures must give the same title, count and caption, though their bytes differ.
        QCOMPARE(load.playlist->stats.track_cnt, 3);
        QCOMPARE(load.playlist->caption, std::optional<QString>(QStringLiteral("Русский рок")));
    }
}

void TestPlaylistFile::fixturesMatchReference_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("UTF-8") << QStringLiteral("cyrillic_utf8.pls");
    QTest::newRow("Windows-1251") << QStringLiteral("cyrillic_cp1251.pls");
    // U+FEFF opening the file and each kind of value: text like any other.
    QTest::newRow("byte-order marks") << QStringLiteral("marks_at_value_start.pls");
}

void TestPlaylistFile::fixturesMatchReference() {
    QFETCH(QString, name);
    const QString path = fixturePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The reference gets the raw bytes, while readPlaylistFile opens the path itself, so the
    // comparison covers file reading as well as parsing.
    const ReferenceLoad reference = referenceLoad(f.readAll());
    const FileLoad load = readPlaylistFile(path);
    QVERIFY2(load.playlist, qPrintable(load.error));
    compareWithReference(*load.playlist, reference);
}

void TestPlaylistFile::fileTooLargeForMemory() {
#ifdef KORVELIN_SANITIZER_ALLOCATOR
    QSKIP("the sanitizer's allocator reports a failed allocation instead of failing it");
#else
    // Each five-byte version line makes a row and a cell: this 80 MB file
    // needs some 210 MB, and the process may grow by 128 MB only.
    QTemporaryDir dir;
    // The folder is deleted when dir goes out of scope, so dir has to outlive the read below.
    const QString path = dir.filePath(QStringLiteral("short_lines.pls"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One block is 5 * 2^20 bytes, and writing it 16 times gives the full size without holding the
    // whole file in memory.
    const QByteArray lines = QByteArray("Ver1\n").repeated(1 << 20);
    for (int i = 0; i < 16; ++i)
        QVERIFY(file.write(lines) == lines.size());
    // Closing flushes what QFile still buffers; without it the reader could see a shorter file.
    file.close();

    const FileLoad load =
        withAddressSpaceLimit(rlim_t{128} << 20, [&path] { return readPlaylistFile(path); });

    QVERIFY(!load.playlist);
    QVERIFY2(load.error.startsWith(QStringLiteral("Не хватает памяти")), qPrintable(load.error));
    // After running out of memory, the same process must still be able to load an ordinary file.
    QVERIFY(readPlaylistFile(fixturePath(QStringLiteral("cyrillic_utf8.pls"))).playlist);
#endif
}

QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "test_playlist_file.moc"
