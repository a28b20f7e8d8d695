// Tests src/app/shell_commands: --check's lines and statuses, --save-as's
// file and statuses, on files in a folder of their own.

#include "app/shell_commands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvelin::app;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestShellCommands : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void check();
    void saveAs();
};

void TestShellCommands::check() {
    QTemporaryDir dir;
    const QString clean =
        write(dir, QStringLiteral("clean.pls"),
              "[playlist]\nFile1=clean.pls\nTitle1=a\nLength1=5\nNumberOfEntries=1\nVersion=2\n");
    // A tab in a detail would split its field: it is a blank there.
    const QString faulty = write(dir, QStringLiteral("с ошибками.pls"),
                                 "[playlist]\nFile1=нет.mp3\nTitle1=a\nLength1=x\ty\n"
                                 "NumberOfEntries=1\nVersion=2\n");
    ShellResult r = runCheck({clean});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());

    r = runCheck({clean, faulty});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, faulty + QStringLiteral("\t2\t1\tФайл не найден\t") +
                        dir.filePath(QStringLiteral("нет.mp3")) + QLatin1Char('\n') + faulty +
                        QStringLiteral("\t4\t1\tДлительность не число\tx y\n"));
    QCOMPARE(r.err, QString());

    // An unreadable file is said, the others still checked.
    const QString missing = dir.filePath(QStringLiteral("missing.pls"));
    r = runCheck({missing, faulty, dir.path()});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out.count(QLatin1Char('\n')), 2);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 2);
    QVERIFY(r.err.startsWith(QStringLiteral("korvelin: ")));
    QVERIFY(r.err.contains(QStringLiteral("missing.pls")));
}

void TestShellCommands::saveAs() {
    QTemporaryDir dir;
    const QByteArray playlist = "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=5\n";
    const QString source = write(dir, QStringLiteral("a.pls"), playlist);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString out = dir.filePath(QStringLiteral("sub/b.m3u8"));
    ShellResult r = runSaveAs(out, source);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(read(out), QByteArray("#EXTM3U\n#EXTINF:5,A\n../a.mp3\n"));

    // Over itself only as PLS.
    QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("link.csv"))));
    r = runSaveAs(dir.filePath(QStringLiteral("link.csv")), source);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("только список PLS")));
    QCOMPARE(read(source), playlist);
    r = runSaveAs(source, source);
    QCOMPARE(r.status, 0);
    QVERIFY(read(source).endsWith("NumberOfEntries=1\nVersion=2\n"));

    r = runSaveAs(dir.filePath(QStringLiteral("c.csv")), dir.filePath(QStringLiteral("no.pls")));
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("no.pls")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("c.csv"))));

    r = runSaveAs(dir.filePath(QStringLiteral("sub")) + QStringLiteral("/../sub"), source);
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith(QStringLiteral("korvelin: Не удалось сохранить файл")));
}

QTEST_GUILESS_MAIN(TestShellCommands)
#include "test_shell_commands.moc"
