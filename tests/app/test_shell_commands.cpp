// Tests src/app/shell_commands: --check's lines and statuses, hostile bytes
// in what it prints, output and memory that fail, --save-as's file and
// statuses, on files in a folder of their own.

#include "app/shell_commands.h"
#include "playlist/file_names.h"

#include "memory_limit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace korvelin::app;

namespace {

// Creates or overwrites a file in the test's folder and returns its full path. The file is closed
// on return, so a command started next reads the whole content. A failure ends the program,
// because a test without its fixture would prove nothing.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

// One run of the check: the status and error text it returned, with the lines it printed kept
// apart from them.
struct Checked {
    ShellResult result;
    QString out;
};

// Runs the check with its output collected in a byte array instead of written to a descriptor, as
// checkToFullDevice does. The bytes are decoded after runCheck returns, since before that the
// array is still empty.
Checked checkFiles(const QStringList& files) {
    QByteArray out;
    ShellOutput output(&out);
    Checked checked{runCheck(files, output), {}};
    checked.out = QString::fromUtf8(out);
    return checked;
}

// What --fix printed beside its result.
struct Fixed : ShellResult {
    QString out;
};

Fixed fixFiles(const QString& output, const QString& file, const FixOptions& options) {
    QByteArray out;
    ShellOutput printed(&out);
    Fixed fixed;
    // Assigns the base part alone, which leaves the derived struct's own out to be filled from the
    // collected bytes.
    static_cast<ShellResult&>(fixed) = runFix(output, file, options, printed);
    fixed.out = QString::fromUtf8(out);
    return fixed;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// Tests that care about the difference ask for existence separately.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test builds its files in a temporary folder of its own, so the tests share no fixtures and
// can run alone or in any order. What a test changes in the process, such as the working folder,
// it has to put back itself.
class TestShellCommands : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void check();
    void checkShowsControlCharacters_data();
    void checkShowsControlCharacters();
    void checkNameOfBytes();
    void checkToFullDevice();
    void checkOutOfMemory();
    void saveAs();
    void saveAsRefused_data();
    void saveAsRefused();
    void saveAsOutOfMemory();
    void fix();
    void fixRefusals();
    void otherFormats_data();
    void otherFormats();
    void brokenXspf();
};

void TestShellCommands::check() {
    QTemporaryDir dir;
    // The playlist names itself as its one entry, so the entry exists without a second fixture.
    const QString clean =
        write(dir, QStringLiteral("clean.pls"),
              "[playlist]\nFile1=clean.pls\nTitle1=a\nLength1=5\nNumberOfEntries=1\nVersion=2\n");
    // A tab in a detail would split its field: it is shown as an escape there.
    const QString faulty = write(dir, QStringLiteral("с ошибками.pls"),
                                 "[playlist]\nFile1=нет.mp3\nTitle1=a\nLength1=x\ty\n"
                                 "NumberOfEntries=1\nVersion=2\n");
    // The statuses used throughout: 0 for no findings, 1 for findings, 2 when something could not
    // be read or written.
    Checked c = checkFiles({clean});
    QCOMPARE(c.result.status, 0);
    QCOMPARE(c.out, QString());
    QCOMPARE(c.result.err, QString());

    c = checkFiles({clean, faulty});
    QCOMPARE(c.result.status, 1);
    QCOMPARE(c.out, faulty + QStringLiteral("\t2\t1\tФайл не найден\t") +
                        dir.filePath(QStringLiteral("нет.mp3")) + QLatin1Char('\n') + faulty +
                        QStringLiteral("\t4\t1\tДлительность не число\tx\\x09y\n"));
    QCOMPARE(c.result.err, QString());

    // A file only Korvelin reads well is no clean file.
    const QString fraction = write(dir, QStringLiteral("fraction.pls"),
                                   "[playlist]\nFile1=clean.pls\nTitle1=a\nLength1=5.5\n");
    c = checkFiles({fraction});
    QCOMPARE(c.result.status, 1);
    QCOMPARE(c.out, fraction + QStringLiteral("\t4\t1\tДробная длительность\t5.5\n"));

    // The file named through a link and "..": its entries are taken from the
    // folder the kernel opened it in, not from the path cleaned as text.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/lists")));
    // The kernel follows link to real/lists and then ".." to real, so it opens real/up.pls and
    // a.mp3 is found beside it. Cleaned as text, "link/../up.pls" would become up.pls in the
    // test's folder, where there is neither that playlist nor a.mp3.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real/lists")),
                        dir.filePath(QStringLiteral("link"))));
    write(dir, QStringLiteral("real/a.mp3"), QByteArray());
    write(dir, QStringLiteral("real/up.pls"), "[playlist]\nFile1=a.mp3\nTitle1=a\n");
    c = checkFiles({dir.filePath(QStringLiteral("link/../up.pls"))});
    QCOMPARE(c.out, QString());
    QCOMPARE(c.result.status, 0);

    // An unreadable file is said, the others still checked.
    const QString missing = dir.filePath(QStringLiteral("missing.pls"));
    // The missing file and the folder each give one line in err, and the faulty playlist between
    // them still gives its two findings. Status 2 outranks the 1 that the findings alone would
    // give.
    c = checkFiles({missing, faulty, dir.path()});
    QCOMPARE(c.result.status, 2);
    QCOMPARE(c.out.count(QLatin1Char('\n')), 2);
    QCOMPARE(c.result.err.count(QLatin1Char('\n')), 2);
    QVERIFY(c.result.err.startsWith(QStringLiteral("korvelin: ")));
    QVERIFY(c.result.err.contains(QStringLiteral("missing.pls")));
}

void TestShellCommands::checkShowsControlCharacters_data() {
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QString>("lines");  // after the file's name and a tab
    // Printed raw, these sequences would set a terminal's title and clear its screen. In the
    // result the ESC and BEL bytes are the visible texts \x1b and \x07.
    QTest::newRow("terminal escapes in a path")
        << QByteArray("[playlist]\nFile1=/\033]0;x\007\033[2J\nTitle1=a\n")
        << QStringLiteral("2\t1\tФайл не найден\t/\\x1b]0;x\\x07\\x1b[2J\n");
    // The NUL is added as a character, since a string literal converted to a byte array ends at
    // its first NUL and the rest of the path would be lost.
    QTest::newRow("NUL in a path") << QByteArray("[playlist]\nFile1=/a") + '\0' + "b\nTitle1=a\n"
                                   << QStringLiteral("2\t1\tФайл не найден\t/a\\x00b\n");
    // The URL is decoded to a path first and escaped for display afterwards: %00 and %1B become
    // real control bytes, then \x00 and \x1b.
    QTest::newRow("%00 in a file URL")
        << QByteArray("[playlist]\nFile1=file:///a%00b%1B\nTitle1=a\n")
        << QStringLiteral("2\t1\tФайл не найден\t/a\\x00b\\x1b\n");
    QTest::newRow("a percent escape that is no UTF-8")
        << QByteArray("[playlist]\nFile1=file:///a%FFb\nTitle1=a\n")
        << QStringLiteral("2\t1\tФайл не найден\t/a\\xffb\n");
    QTest::newRow("NUL and a C1 control in an unrecognised line")
        << QByteArray("[playlist]\nx") + '\0' + "\xC2\x9By\x7F\n"
        << QStringLiteral("2\t\tСтрока не распознана\tx\\x00\\u009by\\x7f\n");
}

void TestShellCommands::checkShowsControlCharacters() {
    QFETCH(QByteArray, playlist);
    QFETCH(QString, lines);
    QTemporaryDir dir;
    const QString hostile = write(dir, QStringLiteral("hostile.pls"), playlist);
    // A second file's findings follow the first's, whatever the first held.
    const QString next = write(dir, QStringLiteral("next.pls"), "[playlist]\nLength1=x\n");
    const Checked c = checkFiles({hostile, next});
    QCOMPARE(c.result.status, 1);
    // The row holds what follows the file's name and the tab, because the temporary folder's name
    // is known only at run time.
    QCOMPARE(c.out, hostile + QLatin1Char('\t') + lines + next +
                        QStringLiteral("\t2\t1\tНет пути к файлу\t\n") + next +
                        QStringLiteral("\t2\t1\tДлительность не число\tx\n"));
}

void TestShellCommands::checkNameOfBytes() {
    // A name that is no UTF-8 is still the file's name, to check and to save.
    QTemporaryDir dir;
    // FF and E9 do not form valid UTF-8 here, and 1B is a control character, so the name tests
    // both the way back to the bytes and the escaping.
    const QByteArray name = QFile::encodeName(dir.path()) + "/\xFF\xE9\x1B.pls";
    // QTemporaryDir cannot name it to remove it.
    const auto removed = qScopeGuard([&name] { ::unlink(name.constData()); });
    {
        // The file is created through the system call with the exact bytes, and QFile takes over
        // the open descriptor. AutoCloseHandle closes it at the end of this block, so the text is
        // on the disk before the check reads it.
        QFile f(korvelin::playlist::nameFromBytes(name));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("[playlist]\nFile1=a.mp3\nTitle1=a\n");
    }
    const QString path = korvelin::playlist::nameFromBytes(name);
    const Checked c = checkFiles({path});
    QCOMPARE(c.result.err, QString());
    QCOMPARE(c.result.status, 1);
    // The printed name is the escaped form, while the path passed to the command still leads to
    // the real bytes.
    const QString shown = dir.path() + QStringLiteral("/\\xff\\xe9\\x1b.pls");
    QCOMPARE(c.out, shown + QStringLiteral("\t2\t1\tФайл не найден\t") + dir.path() +
                        QStringLiteral("/a.mp3\n"));
    // Named relative to a working folder whose name is no UTF-8 either.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xFE";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // Guards run in reverse order of their making: the link inside goes first, then this folder,
    // which rmdir removes only when empty.
    const auto folderRemoved = qScopeGuard([&folder] { ::rmdir(folder.constData()); });
    const QByteArray inFolder = folder + "/in.pls";
    const auto inFolderRemoved = qScopeGuard([&inFolder] { ::unlink(inFolder.constData()); });
    // A hard link puts the same playlist into the folder without writing it a second time.
    QVERIFY(::link(name.constData(), inFolder.constData()) == 0);
    const QString working = QDir::currentPath();
    QVERIFY(::chdir(folder.constData()) == 0);
    const Checked relative = checkFiles({QStringLiteral("in.pls")});
    // Restored before the comparisons, because a failing one returns at once and would leave the
    // later tests in a folder about to be removed.
    QVERIFY(QDir::setCurrent(working));
    // The playlist is printed as it was named, "in.pls", but its missing entry gets a full path,
    // with the folder's FE byte shown as \xfe.
    QCOMPARE(relative.out, QStringLiteral("in.pls\t2\t1\tФайл не найден\t") + dir.path() +
                               QStringLiteral("/\\xfe/a.mp3\n"));
    // And saved, also under a name of such bytes.
    const QByteArray outName = QFile::encodeName(dir.path()) + "/out\xFF.m3u8";
    const auto outRemoved = qScopeGuard([&outName] { ::unlink(outName.constData()); });
    const ShellResult saved = runSaveAs(korvelin::playlist::nameFromBytes(outName), path);
    QCOMPARE(saved.err, QString());
    QCOMPARE(saved.status, 0);
    QFile out;
    const int outFd = ::open(outName.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(outFd >= 0);
    QVERIFY(out.open(outFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    // The source gives no length, which is written as -1. The entry stays "a.mp3" because the new
    // file lies in the same folder.
    QCOMPARE(out.readAll(), QByteArray("#EXTM3U\n#EXTINF:-1,a\na.mp3\n"));
}

void TestShellCommands::checkToFullDevice() {
    QTemporaryDir dir;
    const QString faulty =
        write(dir, QStringLiteral("a.pls"), "[playlist]\nFile1=a.mp3\nTitle1=a\n");
    // This Linux device opens normally but fails each write as if the disk were full.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        QSKIP("no /dev/full");
    ShellOutput out(fd);
    const ShellResult r = runCheck({faulty, faulty}, out);
    ::close(fd);
    // Findings alone would give 1; output that could not be written makes it 2. Both playlists
    // have a finding to print, yet the failure is said once.
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QStringLiteral("korvelin: не удалось вывести результат: на устройстве нет "
                                   "места.\n"));
}

void TestShellCommands::checkOutOfMemory() {
#ifdef KORVELIN_SANITIZER_ALLOCATOR
    QSKIP("the sanitizer's allocator reports a failed allocation instead of failing it");
#else
    // One File value of 64 MB: the reading's carry, the value, its cleaned path
    // and the path kept are each as large, where the process may grow by 192 MB
    // only. (Short entries in a deep folder no longer do: the check keeps their
    // paths without the folder and no finding.)
    QTemporaryDir dir;
    // 64 << 20 is 67,108,864 bytes, all in one value, so the reading cannot be split into small
    // pieces.
    QByteArray playlist = "[playlist]\nFile1=";
    playlist += QByteArray(64 << 20, 'a');
    playlist += "\nTitle1=a\n";
    const QString big = dir.filePath(QStringLiteral("big.pls"));
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(playlist) == playlist.size());
    f.close();
    // Frees the test's own copy, so that these 64 MB are not held while the command runs.
    playlist = QByteArray();
    const QString small =
        write(dir, QStringLiteral("small.pls"), "[playlist]\nFile1=a.mp3\nTitle1=a\n");

    // Both files are checked inside the one limit. Three pieces of 64 MB already come to 192 MB,
    // so the large file cannot fit, and the small one must do with what has been released after
    // it.
    const Checked c = withAddressSpaceLimit(rlim_t{192} << 20, [&] {
        return checkFiles({big, small});
    });

    QCOMPARE(c.result.status, 2);
    // Whether the reading or the check runs out first is the allocator's affair.
    QVERIFY2(c.result.err ==
                     QStringLiteral("korvelin: Не хватает памяти, чтобы проверить список «%1».\n")
                         .arg(big) ||
                 c.result.err == QStringLiteral("korvelin: Не хватает памяти, чтобы прочитать "
                                                "файл «%1».\n")
                                     .arg(big),
             qPrintable(c.result.err));
    // The next file is still checked.
    QCOMPARE(c.out, small + QStringLiteral("\t2\t1\tФайл не найден\t") +
                        dir.filePath(QStringLiteral("a.mp3")) + QLatin1Char('\n'));
#endif
}

void TestShellCommands::saveAs() {
    QTemporaryDir dir;
    const QByteArray playlist = "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=5\n";
    const QString source = write(dir, QStringLiteral("a.pls"), playlist);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The new file lies one folder deeper, so the entry "a.mp3" has to become "../a.mp3" to name
    // the same file.
    const QString out = dir.filePath(QStringLiteral("sub/b.m3u8"));
    ShellResult r = runSaveAs(out, source);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(read(out), QByteArray("#EXTM3U\n#EXTINF:5,A\n../a.mp3\n"));
    // Through a link the link stays and its file is replaced.
    QVERIFY(QFile::link(QStringLiteral("sub/b.m3u8"), dir.filePath(QStringLiteral("b.m3u8"))));
    // The entry is written relative to the folder of the name given, not of the file the link
    // leads to: this save gives "a.mp3" where the direct one gave "../a.mp3".
    QCOMPARE(runSaveAs(dir.filePath(QStringLiteral("b.m3u8")), source).status, 0);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("b.m3u8"))).isSymLink());
    QCOMPARE(read(out), QByteArray("#EXTM3U\n#EXTINF:5,A\na.mp3\n"));
}

// The rows name files that saveAsRefused creates afresh each time. A target that is the input, or
// an input that cannot be read, gives status 2; a target of the wrong kind gives 1.
void TestShellCommands::saveAsRefused_data() {
    QTest::addColumn<QString>("output");  // in the test folder
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QString itself = QStringLiteral("это сам список");
    QTest::newRow("the input itself")
        << QStringLiteral("a.pls") << QStringLiteral("a.pls") << 2 << itself;
    // The names differ as text but lead to the same file, which works because sub exists in the
    // fixture.
    QTest::newRow("its other name")
        << QStringLiteral("sub/../a.pls") << QStringLiteral("a.pls") << 2 << itself;
    QTest::newRow("a link to it") << QStringLiteral("link.pls") << QStringLiteral("a.pls") << 2
                                  << itself;
    // A hard link is a full name of the same file, with no link to follow, so neither the path nor
    // its resolved form shows that it is the input.
    QTest::newRow("a hard link to it")
        << QStringLiteral("hard.pls") << QStringLiteral("a.pls") << 2 << itself;
    // A name with another format's extension does not make it another file: saving CSV through
    // this link would replace the input.
    QTest::newRow("it in another format")
        << QStringLiteral("link.csv") << QStringLiteral("a.pls") << 2 << itself;
    QTest::newRow("an input that is not there")
        << QStringLiteral("c.csv") << QStringLiteral("no.pls") << 2 << QStringLiteral("no.pls");
    QTest::newRow("a folder") << QStringLiteral("sub.pls") << QStringLiteral("a.pls") << 1
                              << QStringLiteral("это папка, а не файл");
    // Opening a pipe for writing can wait for a reader that never comes, so the refusal has to
    // come before the open.
    QTest::newRow("a pipe") << QStringLiteral("fifo.pls") << QStringLiteral("a.pls") << 1
                            << QStringLiteral("это не обычный файл");
    QTest::newRow("a link to a pipe") << QStringLiteral("to-fifo.pls") << QStringLiteral("a.pls")
                                      << 1 << QStringLiteral("это не обычный файл");
}

// Refused before anything is written: every name in the folder stays as it was.
void TestShellCommands::saveAsRefused() {
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(int, status);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // A saved PLS ends with NumberOfEntries and Version lines, which this text lacks, so the byte
    // comparison below would notice a rewrite.
    const QByteArray playlist = "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=5\nэто не строка\n";
    const QString source = write(dir, QStringLiteral("a.pls"), playlist);
    const QDir d(dir.path());
    QVERIFY(d.mkdir(QStringLiteral("sub")) && d.mkdir(QStringLiteral("sub.pls")));
    // The link's target is relative and is resolved from the link's own folder.
    QVERIFY(QFile::link(QStringLiteral("a.pls"), dir.filePath(QStringLiteral("link.pls"))));
    QVERIFY(QFile::link(QStringLiteral("a.pls"), dir.filePath(QStringLiteral("link.csv"))));
    QVERIFY(::link(QFile::encodeName(source).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("hard.pls"))).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.pls"))).constData(),
                     0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("fifo.pls"), dir.filePath(QStringLiteral("to-fifo.pls"))));
    // Hidden and System bring in dot files, pipes and broken links, so a temporary file left by a
    // refused save would show in the second listing.
    const QStringList before = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const ShellResult r = runSaveAs(dir.filePath(output), dir.filePath(input));
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(QStringLiteral("korvelin: ")) && r.err.contains(says),
             qPrintable(r.err));
    // When the target is the input, the message must also name the playlist as it was given on the
    // command line.
    if (says == QStringLiteral("это сам список"))
        QVERIFY(r.err.contains(dir.filePath(input)));
    QCOMPARE(read(source), playlist);
    QCOMPARE(d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    // Existing names are not enough: a save that replaced the link or the pipe by a regular file
    // would leave the listing unchanged.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("to-fifo.pls"))).isSymLink());
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("fifo.pls"))).isFile());
}

// Under a memory limit that the save cannot work in: a message and status 2,
// never an abort, and nothing written. Run in a child with the limit set.
void TestShellCommands::saveAsOutOfMemory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // These tools map large address ranges of their own, which a limit on address space counts as
    // well.
    QSKIP("the sanitizers reserve more address space than the limit leaves");
#else
    QTemporaryDir dir;
    // One File value of 64 MB: read, it is 64 MB of text, and twice that as a string.
    QByteArray big = "[playlist]\nFile1=";
    big += QByteArray(64 << 20, 'a');
    big += "\nTitle1=A\nLength1=5\n";
    const QString source = write(dir, QStringLiteral("big.pls"), big);
    const QString out = dir.filePath(QStringLiteral("out.xspf"));
    // The target already has content, so a failed save that truncated or replaced it would be seen
    // at the end.
    write(dir, QStringLiteral("out.xspf"), "old");
    int pipeEnds[2];
    // The pipe is made before the fork so that both processes hold its ends; it carries the
    // child's result to the parent.
    QVERIFY(::pipe(pipeEnds) == 0);
    // The limit is set in a child because a process without privileges cannot raise a lowered hard
    // limit again, and because an abort must not end the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // An abort ends the child at once, without the test's crash report or a core.
        ::signal(SIGABRT, SIG_DFL);
        // Sets both the soft and the hard limit for core files to zero.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // What the process holds now, and 200 MB more: enough to read the file, not to write it
        // as XSPF (340 MB is enough for both since the writers stream).
        QFile status(QStringLiteral("/proc/self/status"));
        long long kilobytes = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                // The line has the form "VmSize: 1024 kB": dropping its first 7 characters,
                // trimming and taking the first word leaves 1024.
                if (line.startsWith("VmSize:"))
                    kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
        }
        // Shifting kilobytes left by 10 gives bytes, and 200 << 20 adds 209,715,200. The limit
        // counts from the present size because what the process has mapped already counts against
        // it.
        const rlimit limit{static_cast<rlim_t>((kilobytes << 10) + (200 << 20)),
                           static_cast<rlim_t>((kilobytes << 10) + (200 << 20))};
        ::setrlimit(RLIMIT_AS, &limit);
        // This text is sent if runSaveAs throws, so the parent reports that instead of an empty
        // answer.
        QByteArray said = "uncaught exception";
        try {
            const ShellResult r = runSaveAs(out, source);
            said = QByteArray::number(r.status) + ' ' + r.err.toUtf8();
        } catch (...) {
        }
        // The child then leaves through _exit, which runs no destructors. A normal return would
        // let its copy of dir remove the folder while the parent still needs it.
        static_cast<void>(::write(pipeEnds[1], said.constData(), static_cast<size_t>(said.size())));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray said;
    char buffer[4096];
    // read returns 0 once no process holds the write end, so the parent has to close its own copy
    // first or this loop would never finish.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(pipeEnds[0]);
    int childStatus = 0;
    QCOMPARE(::waitpid(child, &childStatus, 0), child);
    // An abort ends the child by a signal, so WIFEXITED is false even if something had been sent
    // before.
    QVERIFY2(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0, said.constData());
    const QString text = QString::fromUtf8(said);
    QVERIFY2(text.startsWith(QStringLiteral("2 korvelin: ")), said.constData());
    // The first letter is left out so that the phrase matches with a capital or a small one.
    QVERIFY2(text.contains(QStringLiteral("е хватает памяти")), said.constData());
    QCOMPARE(read(out), QByteArray("old"));
#endif
}

// One line per changed or unresolved entry; 0 with nothing left, 1 with some.
void TestShellCommands::fix() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("new/Artist")));
    write(dir, QStringLiteral("new/Artist/1.mp3"), {});
    write(dir, QStringLiteral("new/Artist/2.mp3"), {});
    // Three cases: a relative path whose folder has changed, a Windows path whose file name can be
    // found on this system, and a file that is nowhere and has an escape character in its name.
    const QString source = write(dir, QStringLiteral("a.pls"),
                                 "[playlist]\nFile1=old/Artist/1.mp3\nTitle1=A\n"
                                 "File2=C:\\Music\\Artist\\2.mp3\nFile3=old/\x1b[31m3.mp3\n"
                                 "NumberOfEntries=3\n");
    const QString out = dir.filePath(QStringLiteral("b.m3u8"));
    FixOptions options;
    options.searchFolders << dir.filePath(QStringLiteral("new"));
    Fixed r = fixFiles(out, source, options);
    QCOMPARE(r.err, QString());
    // Two entries are found, but the third remains unresolved, which makes the status 1.
    QCOMPARE(r.status, 1);
    // Each line has the entry's number, the old path, the new path and how it was settled. The
    // relative entry stays relative, the absolute Windows path becomes a full path, and an
    // unresolved one repeats its old path.
    QCOMPARE(r.out, QStringLiteral("1\told/Artist/1.mp3\tnew/Artist/1.mp3\tпо имени\n"
                                   "2\tC:\\Music\\Artist\\2.mp3\t") +
                        dir.filePath(QStringLiteral("new/Artist/2.mp3")) +
                        QStringLiteral("\tпо имени\n"
                                       "3\told/\\x1b[31m3.mp3\told/\\x1b[31m3.mp3\tне найден\n"));
    // The escape character is spelled out in the printed line but kept as the real byte in the
    // saved file, where the entry must still name the same path.
    QCOMPARE(read(out), QByteArray("#EXTM3U\n#EXTINF:-1,A\nnew/Artist/1.mp3\n#EXTINF:-1,\n") +
                            QFile::encodeName(dir.filePath(QStringLiteral("new/Artist/2.mp3"))) +
                            "\n#EXTINF:-1,\nold/\x1b[31m3.mp3\n");

    // Dropping what is still missing leaves nothing unresolved; the beginning
    // rewritten finds the first file too.
    options.dropMissing = true;
    // The beginning is a full path while the entry says old/Artist/1.mp3, so it is matched against
    // the path the entry resolves to.
    options.replacements.emplace_back(dir.filePath(QStringLiteral("old")),
                                      dir.filePath(QStringLiteral("new")));
    options.paths = korvelin::repair::PathStyle::Absolute;
    // Writes to the same target again: an existing file other than the input is replaced without a
    // question.
    r = fixFiles(out, source, options);
    QCOMPARE(r.status, 0);
    // The search folder is still set and would find this file by name, so the reported reason
    // shows that a replaced beginning is tried first.
    QVERIFY(r.out.startsWith(QStringLiteral("1\told/Artist/1.mp3\t") +
                             dir.filePath(QStringLiteral("new/Artist/1.mp3")) +
                             QStringLiteral("\tзаменой начала\n")));
    QVERIFY(r.out.endsWith(QStringLiteral("\tне найден, убрана\n")));
    QVERIFY(!read(out).contains("3.mp3"));

    // A search folder that is not there is said; the command still runs.
    options.searchFolders << dir.filePath(QStringLiteral("нет"));
    r = fixFiles(out, source, options);
    // The warning goes to err and does not change the status, since no entry is left unresolved.
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.contains(QStringLiteral("папка «") + dir.filePath(QStringLiteral("нет"))));
}

// Status 2 and nothing written: OUT is FILE (also through a link), FILE
// unreadable, OUT unwritable.
void TestShellCommands::fixRefusals() {
    QTemporaryDir dir;
    const QByteArray playlist = "[playlist]\nFile1=gone.mp3\n";
    const QString source = write(dir, QStringLiteral("a.pls"), playlist);
    QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("link.pls"))));
    // The input under its own name, through a link, and with a "." in the path: the refusal must
    // recognise the file and not the spelling.
    for (const QString& out : {source, dir.filePath(QStringLiteral("link.pls")),
                               dir.path() + QStringLiteral("/./a.pls")}) {
        const Fixed r = fixFiles(out, source, {});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains(QStringLiteral("это сам список")));
        QCOMPARE(r.out, QString());
    }
    QCOMPARE(read(source), playlist);

    Fixed r =
        fixFiles(dir.filePath(QStringLiteral("b.pls")), dir.filePath(QStringLiteral("no.pls")), {});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("no.pls")));
    // An input that cannot be read must not leave an empty or partial new file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.pls"))));

    r = fixFiles(dir.filePath(QStringLiteral("none/b.pls")), source, {});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.startsWith(QStringLiteral("korvelin: Не удалось сохранить файл")));
    // gone.mp3 would give a "not found" line, but the save failed for want of the folder "none",
    // and then no line is printed.
    QCOMPARE(r.out, QString());
}

// Every command reads a file as its extension's format: the check's lines
// at the entries' own lines, --save-as and --fix from the same entries.
void TestShellCommands::otherFormats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("missingLine");
    QTest::newRow("m3u8") << QStringLiteral("a.m3u8")
                          << QByteArray("#EXTM3U\n#EXTINF:5,A\nhere.mp3\n#EXTINF:7,B\nнет.mp3\n")
                          << 5;
    QTest::newRow("m3u, upper case")
        << QStringLiteral("a.M3U") << QByteArray("#EXTINF:5,A\nhere.mp3\n\n#EXTINF:7,B\nнет.mp3\n")
        << 5;
    QTest::newRow("xspf") << QStringLiteral("a.xspf")
                          << QByteArray(
                                 "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
                                 "<trackList>\n<track><location>here.mp3</location>"
                                 "<title>A</title><duration>5000</duration></track>\n"
                                 "<track><title>B</title><duration>7000</duration>\n"
                                 "<location>%D0%BD%D0%B5%D1%82.mp3</location></track>\n"
                                 "</trackList></playlist>\n")
                          << 4;
}

void TestShellCommands::otherFormats() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, missingLine);
    QTemporaryDir dir;
    // The first entry exists, so exactly one finding is expected, for entry 2.
    write(dir, QStringLiteral("here.mp3"), {});
    const QString source = write(dir, name, bytes);

    const Checked c = checkFiles({source});
    QCOMPARE(c.result.err, QString());
    // The number is put in by arg before the path is joined on, so a percent sign in the folder's
    // name could not be taken for a place marker.
    QCOMPARE(c.out, source + QStringLiteral("\t%1\t2\tФайл не найден\t").arg(missingLine) +
                        dir.filePath(QStringLiteral("нет.mp3")) + QLatin1Char('\n'));
    QCOMPARE(c.result.status, 1);

    const QString saved = dir.filePath(QStringLiteral("saved.pls"));
    const ShellResult r = runSaveAs(saved, source);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // One expected text serves the three formats, so each reader must yield the same paths, titles
    // and whole seconds.
    QCOMPARE(read(saved), QByteArray("[playlist]\nFile1=here.mp3\nTitle1=A\nLength1=5\n"
                                     "File2=нет.mp3\nTitle2=B\nLength2=7\n"
                                     "NumberOfEntries=2\nVersion=2\n"));

    FixOptions options;
    options.dropMissing = true;
    const QString fixed = dir.filePath(QStringLiteral("fixed.m3u8"));
    const Fixed f = fixFiles(fixed, source, options);
    QCOMPARE(f.err, QString());
    // Dropping the missing entry settles it, so nothing is left unresolved and the status is 0.
    QCOMPARE(f.status, 0);
    QCOMPARE(read(fixed), QByteArray("#EXTM3U\n#EXTINF:5,A\nhere.mp3\n"));

    // Over itself the shell writes nothing, in any format.
    QCOMPARE(runSaveAs(source, source).status, 2);
    // Byte for byte, since writing a file back in its own format could already change its layout.
    QCOMPARE(read(source), bytes);
}

// A broken XSPF is unreadable: said with its line, nothing printed.
void TestShellCommands::brokenXspf() {
    QTemporaryDir dir;
    const QString broken = write(dir, QStringLiteral("broken.xspf"),
                                 "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                                 "<trackList>\n<track>\n</trackList>\n");
    const Checked c = checkFiles({broken});
    QCOMPARE(c.result.status, 2);
    QCOMPARE(c.out, QString());
    QCOMPARE(c.result.err, QStringLiteral("korvelin: Не удалось загрузить файл «%1»: в строке 4 "
                                          "нарушена разметка XML.\n")
                               .arg(broken));
    const ShellResult r = runSaveAs(dir.filePath(QStringLiteral("out.pls")), broken);
    QCOMPARE(r.status, 2);
    // The save reads the playlist first and fails there, so the new file never appears.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out.pls"))));
}

// Runs the tests with a core application object but no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestShellCommands)
#include "test_shell_commands.moc"
