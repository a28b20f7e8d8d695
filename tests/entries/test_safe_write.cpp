// Tests src/entries/safe_write: writing through a temporary file.

#include "entries/safe_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace korvelin::entries;

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

}  // namespace

class TestSafeWrite : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void writesAndReplaces();
    void failures_data();
    void failures();
};

void TestSafeWrite::writesAndReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчёт.csv"));
    QCOMPARE(writeFileSafely(path, "first"), QString());
    QCOMPARE(contentOf(path), QByteArray("first"));
    QCOMPARE(writeFileSafely(path, "second"), QString());
    QCOMPARE(contentOf(path), QByteArray("second"));
    QCOMPARE(writeFileSafely(path, QByteArray()), QString());
    QCOMPARE(contentOf(path), QByteArray());
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("отчёт.csv")});
}

void TestSafeWrite::failures_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder")
        << QStringLiteral("missing/r.csv") << QStringLiteral("папка не найдена");
    QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("это папка, а не файл");
    QTest::newRow("read-only folder")
        << QStringLiteral("locked/r.csv") << QStringLiteral("нет прав на запись в папку");
}

void TestSafeWrite::failures() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    if (where.startsWith(QStringLiteral("locked")) && ::geteuid() == 0)
        QSKIP("root writes into any folder");
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    QDir(dir.path()).mkpath(QStringLiteral("locked"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    const QString old = dir.filePath(QStringLiteral("locked/r.csv"));
    QVERIFY(writeFileSafely(old, "old").isEmpty());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(writeFileSafely(dir.filePath(where), "new"), reason);
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // What was there stays as it was.
    QCOMPARE(contentOf(old), QByteArray("old"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
    QCOMPARE(QDir(locked).entryList(QDir::Files), QStringList{QStringLiteral("r.csv")});
}

QTEST_APPLESS_MAIN(TestSafeWrite)
#include "test_safe_write.moc"
