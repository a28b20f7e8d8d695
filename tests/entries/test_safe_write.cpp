// Tests src/entries/safe_write: writing through a new file renamed into place,
// every call's failure counted, and only regular files replaced.

#include "entries/safe_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

using namespace korvelin::entries;

namespace {

// Writes files in a fresh temporary folder and then looks at what the disk holds: the content
// under the name, and every name in the folder, so that a leftover shows. Failures are made by
// handing the writer a set of system calls in which one is replaced; the bytes come from producers
// that append to a sink until it refuses. Each failing case first puts an old file in place, since
// the point is that it survives. The helpers here serve all the tests, which share no state with
// each other.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    // The marker keeps a file that is missing or cannot be opened apart from an empty one, which
    // gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList namesIn(const QString& folder) {
    // Hidden brings in names that start with a dot, and System brings in pipes and dangling links;
    // without them a leftover or a changed fixture could go unseen. The list is sorted by name, so
    // it can be compared whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// About 11 KB, as a playlist of 200 entries.
QByteArray tenKilobytes() {
    QByteArray bytes;
    // Each line is 53 bytes plus the number twice, 11584 bytes in all: more than the 8192 and the
    // 10000 that the rows of failedCalls_data use.
    for (int n = 1; n <= 200; ++n)
        bytes += "File" + QByteArray::number(n) + "=music/a folder of some length/track number " +
                 QByteArray::number(n) + ".mp3\n";
    return bytes;
}

ProduceBytes inPieces(const QByteArray& bytes, qsizetype piece) {
    // The bytes are captured by value, so the producer may outlive the array it was made from. The
    // piece must be above zero, or the loop would not advance.
    return [bytes, piece](ByteSink& sink) {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // The last piece is cut to what is left: 11584 bytes in pieces of 10000 go as 10000
            // and 1584. A refused append ends the producer, as nothing after it could be written.
            if (!sink.append(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))))
                return;
        }
    };
}

// Which call fails, and how.
enum class Failing { Write, Fsync, Close, Rename };

// A disk with room for `room` bytes of the new file: a write beyond gives what
// fits, then the error. Any other call fails with the error when chosen.
WriteCalls failingCalls(Failing which, qsizetype room, int error) {
    // Starting from the real calls leaves everything but the chosen one working, so the failure is
    // met at exactly that step.
    WriteCalls calls = WriteCalls::system();
    // The count is shared, so copies of the call go on filling the same disk. Each failingCalls()
    // starts a new count.
    auto written = std::make_shared<qsizetype>(0);
    if (which == Failing::Write) {
        calls.write = [written, room, error](int fd, const void* data, size_t size) -> ssize_t {
            // With room for 8192, a write of 10000 puts 8192 bytes in the file and returns that
            // number; the next finds no room and gets the error.
            const qsizetype fits =
                std::min<qsizetype>(static_cast<qsizetype>(size), room - *written);
            if (fits <= 0) {
                errno = error;
                return -1;
            }
            *written += fits;
            return ::write(fd, data, static_cast<size_t>(fits));
        };
    }
    const auto fail = [error] {
        errno = error;
        return -1;
    };
    if (which == Failing::Fsync)
        calls.fsync = [fail](int) { return fail(); };
    if (which == Failing::Close)
        calls.close = [fail](int fd) {
            ::close(fd);
            // The real descriptor is closed first, so that the test leaks none, and errno is set
            // afterwards, since the real close could change it.
            return fail();
        };
    if (which == Failing::Rename)
        calls.rename = [fail](const char*, const char*) { return fail(); };
    return calls;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestSafeWrite : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void writesAndReplaces();
    void throughLinks();
    void failedCalls_data();
    void failedCalls();
    void fullDevice();
    void cancelAndThrow();
    void refusals_data();
    void refusals();
};

void TestSafeWrite::writesAndReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчёт.csv"));
    // Given plain bytes, the writer returns the error text itself, empty on success; given a
    // producer, it returns a WriteResult.
    QCOMPARE(writeFileSafely(path, "first"), QString());
    QCOMPARE(contentOf(path), QByteArray("first"));
    QCOMPARE(writeFileSafely(path, "second"), QString());
    QCOMPARE(contentOf(path), QByteArray("second"));
    QCOMPARE(writeFileSafely(path, QByteArray()), QString());
    QCOMPARE(contentOf(path), QByteArray());
    // In pieces small and larger than the buffer, and one empty.
    const QByteArray big = QByteArray(3 << 20, 'x') + "end";
    // The 3145731 bytes go in 450 pieces here, the last of 2731 bytes; the 5 MiB piece below takes
    // them all in one append.
    QVERIFY(writeFileSafely(path, inPieces(big, 7000)).ok());
    QCOMPARE(contentOf(path), big);
    QVERIFY(writeFileSafely(path, inPieces(big, 5 << 20)).ok());
    QCOMPARE(contentOf(path), big);
    // The replaced file keeps its permissions; nothing is left beside it.
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QCOMPARE(writeFileSafely(path, "third"), QString());
    // Qt reports the owner's rights a second time as those of the current user, so the expected
    // set names User flags that were never set above.
    QCOMPARE(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                QFileDevice::ReadGroup);
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("отчёт.csv")});
}

// A link named as the file stays a link; the file it names is replaced, and
// one that does not exist yet is made.
void TestSafeWrite::throughLinks() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/list.pls"));
    QCOMPARE(writeFileSafely(target, "old"), QString());
    const QString link = dir.filePath(QStringLiteral("link.pls"));
    // The link's text is relative, and the system resolves it from the folder the link is in, not
    // from the working directory.
    QVERIFY(QFile::link(QStringLiteral("real/list.pls"), link));
    QCOMPARE(writeFileSafely(link, "new"), QString());
    // A rename onto the link's own name would have put a regular file here and left the target
    // old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(target), QByteArray("new"));

    const QString dangling = dir.filePath(QStringLiteral("dangling.pls"));
    QVERIFY(QFile::link(QStringLiteral("real/later.pls"), dangling));
    QCOMPARE(writeFileSafely(dangling, "made"), QString());
    QVERIFY(QFileInfo(dangling).isSymLink());
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("real/later.pls"))), QByteArray("made"));
    QCOMPARE(namesIn(dir.filePath(QStringLiteral("real"))),
             (QStringList{QStringLiteral("later.pls"), QStringLiteral("list.pls")}));
}

// The room counts only in the Write rows; the others pass 0, which failingCalls() then ignores.
void TestSafeWrite::failedCalls_data() {
    QTest::addColumn<Failing>("which");
    QTest::addColumn<qsizetype>("room");
    QTest::addColumn<int>("error");
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<QString>("reason");
    const QString noRoom = QStringLiteral("на диске не хватает места");
    QTest::newRow("full disk") << Failing::Write << qsizetype{0} << ENOSPC << qsizetype{10000}
                               << noRoom;
    // 8 KiB free for 10 KB: the first write is short, the next one says why.
    QTest::newRow("8 KiB free") << Failing::Write << qsizetype{8192} << ENOSPC << qsizetype{10000}
                                << noRoom;
    // The same shortage reached through many small appends instead of two large ones must give the
    // same reason.
    QTest::newRow("8 KiB free, small pieces")
        << Failing::Write << qsizetype{8192} << ENOSPC << qsizetype{50} << noRoom;
    QTest::newRow("quota") << Failing::Write << qsizetype{100} << EDQUOT << qsizetype{50}
                           << QStringLiteral("превышена квота на диске");
    QTest::newRow("input/output error") << Failing::Write << qsizetype{4096} << EIO << qsizetype{50}
                                        << QStringLiteral("ошибка ввода-вывода на диске");
    // A write that reports no byte and no error is no success either.
    QTest::newRow("nothing written") << Failing::Write << qsizetype{10} << 0 << qsizetype{50}
                                     << QStringLiteral("ошибка ввода-вывода на диске");
    // Delayed allocation and network disks report at the flush or the close.
    QTest::newRow("flush") << Failing::Fsync << qsizetype{0} << ENOSPC << qsizetype{50} << noRoom;
    QTest::newRow("close") << Failing::Close << qsizetype{0} << EDQUOT << qsizetype{50}
                           << QStringLiteral("превышена квота на диске");
    QTest::newRow("rename") << Failing::Rename << qsizetype{0} << EACCES << qsizetype{50}
                            << QStringLiteral("нет прав на запись в папку");
}

// Whatever call fails, the old file stays byte for byte, nothing is left
// beside it, and the reason is said.
void TestSafeWrite::failedCalls() {
    QFETCH(Failing, which);
    QFETCH(qsizetype, room);
    QFETCH(int, error);
    QFETCH(qsizetype, piece);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pls"));
    const QByteArray old = "[playlist]\nFile1=old.mp3\n";
    QCOMPARE(writeFileSafely(path, old), QString());
    const WriteResult result = writeFileSafely(path, inPieces(tenKilobytes(), piece), nullptr,
                                               failingCalls(which, room, error));
    QCOMPARE(result.error, reason);
    // A failure and a cancel are told apart: an error text must not come with the cancelled flag.
    QVERIFY(!result.cancelled);
    QCOMPARE(contentOf(path), old);
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("list.pls")});
    // And where there was no file, none appears.
    const QString fresh = dir.filePath(QStringLiteral("new.pls"));
    // The failing calls are made anew, because the first write has used up the room counted in the
    // earlier set.
    QCOMPARE(writeFileSafely(fresh, inPieces(tenKilobytes(), piece), nullptr,
                             failingCalls(which, room, error))
                 .error,
             reason);
    QVERIFY(!QFile::exists(fresh));
}

// The kernel's own full device, written where the new file's bytes go.
void TestSafeWrite::fullDevice() {
    // Linux answers every write to this device with ENOSPC, so here the error comes from the
    // kernel and not from a replaced errno.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        QSKIP("no /dev/full");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pls"));
    QCOMPARE(writeFileSafely(path, "old"), QString());
    WriteCalls calls = WriteCalls::system();
    // The descriptor passed in is ignored: the new file is opened, but its bytes go to the full
    // device.
    calls.write = [full](int, const void* data, size_t size) { return ::write(full, data, size); };
    QCOMPARE(writeFileSafely(path, inPieces(tenKilobytes(), 100), nullptr, calls).error,
             QStringLiteral("на диске не хватает места"));
    ::close(full);
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("list.pls")});
}

// A cancel between pieces and an exception from the producer both leave the
// old file and no new one.
void TestSafeWrite::cancelAndThrow() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pls"));
    QCOMPARE(writeFileSafely(path, "old"), QString());
    std::atomic<bool> cancel{false};
    int pieces = 0;
    const WriteResult result = writeFileSafely(
        path,
        [&](ByteSink& sink) {
            const QByteArray piece(1 << 20, 'x');
            // Only a refused append ends this loop, so the test finishes only if the sink notices
            // the cancel.
            while (sink.append(piece)) {
                if (++pieces == 3)
                    cancel = true;
            }
        },
        &cancel);
    QVERIFY(result.cancelled);
    QCOMPARE(result.error, QString());
    // The flag is set after the third piece; the bound leaves some slack for when the sink looks
    // at it, rather than asking for exactly three.
    QVERIFY(pieces < 10);
    QCOMPARE(contentOf(path), QByteArray("old"));

    // The exception must reach the caller with its type, and it comes after an append, when the
    // write has already begun.
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, writeFileSafely(path, [](ByteSink& sink) {
                                 sink.append("half");
                                 throw std::bad_alloc();
                             }));
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("list.pls")});
}

// The places are relative to the temporary folder and name what refusals() builds there for every
// row.
void TestSafeWrite::refusals_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("это не обычный файл, а устройство, канал или сокет");
    QTest::newRow("no such folder")
        << QStringLiteral("missing/r.csv") << QStringLiteral("папка не найдена");
    QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("это папка, а не файл");
    QTest::newRow("a link to a folder")
        << QStringLiteral("to-sub") << QStringLiteral("это папка, а не файл");
    QTest::newRow("a pipe") << QStringLiteral("fifo") << notRegular;
    QTest::newRow("a link to a pipe") << QStringLiteral("to-fifo") << notRegular;
    QTest::newRow("a link to a link to a device") << QStringLiteral("to-to-null") << notRegular;
    QTest::newRow("links in a circle")
        << QStringLiteral("loop-a") << QStringLiteral("ссылки на файл замкнуты в круг");
    QTest::newRow("read-only folder")
        << QStringLiteral("locked/r.csv") << QStringLiteral("нет прав на запись в папку");
    QTest::newRow("read-only file")
        << QStringLiteral("read-only.csv") << QStringLiteral("файл только для чтения");
}

// What is not a regular file that may be written is refused: nothing at the
// name changes, and nothing is left beside it.
void TestSafeWrite::refusals() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    // Permission bits do not hold root back, so the rows that rest on them would see the write
    // succeed.
    if ((where.startsWith(QStringLiteral("locked")) || where.startsWith(QStringLiteral("read-"))) &&
        ::geteuid() == 0)
        QSKIP("root writes into any folder and file");
    QTemporaryDir dir;
    const QDir d(dir.path());
    d.mkpath(QStringLiteral("sub"));
    d.mkpath(QStringLiteral("locked"));
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) ==
            0);
    QVERIFY(QFile::link(QStringLiteral("sub"), dir.filePath(QStringLiteral("to-sub"))));
    QVERIFY(QFile::link(QStringLiteral("fifo"), dir.filePath(QStringLiteral("to-fifo"))));
    // Only looked at: a fault here must never touch the real device.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("to-null"))));
    QVERIFY(QFile::link(QStringLiteral("to-null"), dir.filePath(QStringLiteral("to-to-null"))));
    QVERIFY(QFile::link(QStringLiteral("loop-b"), dir.filePath(QStringLiteral("loop-a"))));
    QVERIFY(QFile::link(QStringLiteral("loop-a"), dir.filePath(QStringLiteral("loop-b"))));
    const QString readOnly = dir.filePath(QStringLiteral("read-only.csv"));
    QVERIFY(writeFileSafely(readOnly, "old").isEmpty());
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    const QString old = dir.filePath(QStringLiteral("locked/r.csv"));
    QVERIFY(writeFileSafely(old, "old").isEmpty());
    // The file inside had to be made before this. Without the write bit the folder can still be
    // entered and listed, but no name in it can be made, renamed or removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Taken once everything is built, so any difference later comes from the refused write.
    const QStringList before = namesIn(dir.path());

    const QString path = dir.filePath(where);
    // For a missing or locked folder the target itself gives no reason to refuse, so the reason
    // comes only from the write; the other rows are refused by looking at the name.
    QCOMPARE(targetRefusal(path).isEmpty(), where.startsWith(QStringLiteral("missing")) ||
                                                where.startsWith(QStringLiteral("locked")));
    if (!where.endsWith(QStringLiteral("null")))
        QCOMPARE(writeFileSafely(path, "new"), reason);
    else
        QCOMPARE(targetRefusal(path), reason);
    // The write bit comes back before the checks below, which return on failure; without it
    // QTemporaryDir could not remove the file in this folder.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(namesIn(dir.path()), before);
    QCOMPARE(contentOf(old), QByteArray("old"));
    QCOMPARE(contentOf(readOnly), QByteArray("old"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
    struct stat st {};
    // The pipe is examined by name and not opened, since opening one to read waits for a writer.
    // lstat() would also show if a link had taken its place.
    QVERIFY(::lstat(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), &st) == 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("to-fifo"))).isSymLink());
    QCOMPARE(namesIn(locked), QStringList{QStringLiteral("r.csv")});
}

QTEST_APPLESS_MAIN(TestSafeWrite)
#include "test_safe_write.moc"
