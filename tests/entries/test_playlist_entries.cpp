// Tests src/entries/playlist_entries: the entries read from bytes and from
// files. What the reading finds is tested with the check that reports it.

#include "entries/playlist_entries.h"
#include "entries_text.h"
#include "formats/pls_rules.h"
#include "playlist/playlist_file.h"
#include "playlist_samples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::testing;

class TestPlaylistEntries : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void entries_data();
    void entries();
    void usualKeysAsAnyKey();
    void playlistKeys();
    void encodings();
    void lineEnds_data();
    void lineEnds();
    void hugeLines();
    void wholeEntriesOfManyFound();
    void chunkedAsOnePass_data();
    void chunkedAsOnePass();
    void findingsDropped_data();
    void findingsDropped();
    void fileRefusals();
    void fileReadAndStamped();
    void fileReadingCancelled();
    void fileReadingProgress();
};

void TestPlaylistEntries::entries_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("grouped by number, sorted")
        << QByteArray("[playlist]\nTitle2=B\nFile2=b.mp3\nFile1=a.mp3\nLength1=5\nTitle1=A\n")
        << QStringList{QStringLiteral("1: a.mp3@4 | A@6 | 5@5"),
                       QStringLiteral("2: b.mp3@3 | B@2 | -")};
    QTest::newRow("files first, then titles, then back again")
        << QByteArray(
               "File1=a\nFile2=b\nFile3=c\nTitle2=B\nTitle1=A\nTitle3=C\nFile5=e\n"
               "Title4=D\nLength5=5\nLength1=1\n")
        << QStringList{QStringLiteral("1: a@1 | A@5 | 1@10"), QStringLiteral("2: b@2 | B@4 | -"),
                       QStringLiteral("3: c@3 | C@6 | -"), QStringLiteral("4: - | D@8 | -"),
                       QStringLiteral("5: e@7 | - | 5@9")};
    QTest::newRow("value after the first '=', as written")
        << QByteArray("File1= a=b.mp3 \nTitle1=\nLength1==")
        << QStringList{QStringLiteral("1:  a=b.mp3 @1 | @2 | =@3")};
    QTest::newRow("any case, blanks around the key")
        << QByteArray("  fILE7 \t=x\nTITLE7=y\n")
        << QStringList{QStringLiteral("7: x@1 | y@2 | -")};
    QTest::newRow("zeros before the number, first line kept")
        << QByteArray("File007=a\nFile7=b\n") << QStringList{QStringLiteral("7: a@1 | - | -")};
    QTest::newRow("large numbers, none beyond")
        << QByteArray("File999999999999999999=a\nFile1000000000000000000=b\n")
        << QStringList{QStringLiteral("999999999999999999: a@1 | - | -")};
    QTest::newRow("zeros before the number do not count")
        << "File" + QByteArray(40, '0') + "999999999999999999=a\nFile00" + "1000000000000000000=b\n"
        << QStringList{QStringLiteral("999999999999999999: a@1 | - | -")};
    // Keys as nearly every file writes them go a quicker way than the rest:
    // each line here is one step off that way, read as any other line.
    QTest::newRow("usual keys and lines just off them")
        << QByteArray(
               "File1=a\nFile2x=b\nFile3 =c\nTitle3=C\nLength3= 4\nFile4\nTitle0=z\nLength5=\n"
               "Title=t\nLength6==\nlength5=9\nTitle06=f\nTitle6x\nFile6=\n")
        << QStringList{QStringLiteral("1: a@1 | - | -"), QStringLiteral("3: c@3 | C@4 |  4@5"),
                       QStringLiteral("5: - | - | @8"), QStringLiteral("6: @14 | f@12 | =@10")};
    QTest::newRow("numbers of eight digits and about")
        << QByteArray(
               "File12345678=a\nTitle12345678=b\nFile123456789=c\nLength1234567x=d\nFile9=\n")
        << QStringList{QStringLiteral("9: @5 | - | -"), QStringLiteral("12345678: a@1 | b@2 | -"),
                       QStringLiteral("123456789: c@3 | - | -")};
    QTest::newRow("not entries") << QByteArray(
                                        "File=a\nFile0=b\nFile-1=c\nFile1\nFile 1=d\nFiles1=e\n")
                                 << QStringList();
}

void TestPlaylistEntries::entries() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(shownEntries(readEntries(bytes)), expected);
}

// The quick way for the usual key lines takes a line only as the general
// key rules take it, with nothing to find about how it is written.
void TestPlaylistEntries::usualKeysAsAnyKey() {
    using namespace korvelin::formats::pls;
    const QByteArray nineteen(19, '9');
    int usual = 0;
    for (const char* prefix :
         {"File", "Title", "Length", "file", "TITLE", "Fil", "Titles", "Leng"}) {
        for (const QByteArray& digits :
             {QByteArray("1"), QByteArray("0"), QByteArray("01"), QByteArray("1x"),
              QByteArray("1234567"), QByteArray("12345678"), QByteArray("123456789"),
              QByteArray("1234567x9"), nineteen.first(17), nineteen.first(18), nineteen,
              QByteArray("")}) {
            for (const char* after : {"=", "=value of a line", " =v", "", "x=", "=="}) {
                // Stored without anything after it, so that a read past its end shows.
                const QByteArray text = prefix + digits + after;
                const std::unique_ptr<char[]> line(new char[static_cast<std::size_t>(text.size())]);
                std::copy(text.begin(), text.end(), line.get());
                const char* b = line.get();
                const char* e = b + text.size();
                const UsualKey quick = usualKey(b, e);
                const auto* equals = static_cast<const char*>(
                    std::memchr(b, '=', static_cast<std::size_t>(text.size())));
                const Key key = equals != nullptr ? keyOf(b, equals) : Key{};
                const bool plain = key.kind != KeyKind::None && !key.otherCase && !key.leadingZeros;
                // Taken the quick way exactly when the general rules find a key
                // written plainly, and read as they read it.
                QVERIFY2((quick.kind != KeyKind::None) == plain, text.constData());
                if (plain)
                    QVERIFY2(quick.kind == key.kind && quick.number == key.number &&
                                 quick.equals == equals,
                             text.constData());
                usual += quick.kind != KeyKind::None;
            }
        }
    }
    QCOMPARE(usual, 3 * 6 * 3);  // three keys, six numbers, three ways to go on
}

void TestPlaylistEntries::playlistKeys() {
    const PlaylistEntries e = readEntries(
        "[playlist]\nPlaylistName=Русский рок\nNumberOfEntries=2\nversion=2\nPlaylistName=x\n");
    QCOMPARE(e.text(e.playlistName), QStringLiteral("Русский рок"));
    QCOMPARE(e.playlistName.line, 2);
    QCOMPARE(e.text(e.numberOfEntries), QStringLiteral("2"));
    QCOMPARE(e.text(e.version), QStringLiteral("2"));
    QCOMPARE(e.version.line, 4);
    QVERIFY(e.entries.empty());
    QCOMPARE(e.lines, 5);
}

void TestPlaylistEntries::encodings() {
    const QByteArray text = "[playlist]\nFile1=/музыка/Кино.mp3\nTitle1=Кино - Группа крови\n";
    const PlaylistEntries utf8 = readEntries(text);
    QCOMPARE(utf8.encoding, TextEncoding::Utf8);
    // A copy keeps its texts when the original goes, as a queued signal's does.
    auto original = std::make_unique<PlaylistEntries>(readEntries(toWindows1251(text)));
    const PlaylistEntries cp1251 = *original;
    original.reset();
    QCOMPARE(cp1251.encoding, TextEncoding::Windows1251);
    QCOMPARE(shownEntries(cp1251), shownEntries(utf8));
    QCOMPARE(shownEntries(utf8),
             QStringList{QStringLiteral("1: /музыка/Кино.mp3@2 | Кино - Группа крови@3 | -")});
    // A byte-order mark goes only before the first line's key; later it is text.
    const PlaylistEntries marked = readEntries(
        "\xEF\xBB\xBF"
        "File1=a\nTitle1=\xEF\xBB\xBF"
        "b\n");
    QCOMPARE(marked.text(marked.entries.at(0).file), QStringLiteral("a"));
    QCOMPARE(marked.text(marked.entries.at(0).title), QString(QChar(0xFEFF)) + QLatin1Char('b'));
}

void TestPlaylistEntries::lineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lf");
    QTest::addColumn<int>("crlf");
    QTest::addColumn<int>("cr");
    QTest::addColumn<int>("lines");
    QTest::newRow("none") << QByteArray() << 0 << 0 << 0 << 0;
    QTest::newRow("one open line") << QByteArray("x") << 0 << 0 << 0 << 1;
    QTest::newRow("LF") << QByteArray("a\nb\n") << 2 << 0 << 0 << 2;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n\r\n") << 0 << 3 << 0 << 3;
    QTest::newRow("CR, last") << QByteArray("a\rb\r") << 0 << 0 << 2 << 2;
    QTest::newRow("mixed, LF CR is two") << QByteArray("a\n\rb\r\nc") << 1 << 1 << 1 << 4;
}

void TestPlaylistEntries::lineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lf);
    QFETCH(int, crlf);
    QFETCH(int, cr);
    QFETCH(int, lines);
    const PlaylistEntries e = readEntries(bytes);
    QCOMPARE(e.lfEnds, lf);
    QCOMPARE(e.crlfEnds, crlf);
    QCOMPARE(e.crEnds, cr);
    QCOMPARE(e.lines, lines);
}

void TestPlaylistEntries::hugeLines() {
    // 10 MB lines: a value is kept whole, an unknown line's detail is cut.
    const QByteArray big(10 << 20, 'x');
    const QByteArray nul("a\0b", 3);
    const PlaylistEntries e =
        readEntries("[playlist]\nFile1=" + big + "\n" + big + "\nTitle1=" + nul + "\n");
    QCOMPARE(e.entries.size(), std::size_t{1});
    QCOMPARE(e.utf8(e.entries[0].file).size(), big.size());
    QCOMPARE(e.text(e.entries[0].title), QString::fromLatin1(nul));
    QCOMPARE(e.entries[0].title.line, 4);
    QCOMPARE(e.findings.size(), std::size_t{1});
    QCOMPARE(e.findings.begin()->line, 3);
    QCOMPARE(e.detail(*e.findings.begin()), QString(kMaxLineDetail, QLatin1Char('x')));
}

// The pass over whole entries goes through many entries in slices: each
// entry's finding is found once, at its line, in the entries' order, at the
// slices' edges too. The lines' findings, a few in each part, are taken into
// the whole as the parts packed them, or packed again where a part holds very
// few: read in one pass, in the usual chunks on threads and in small ones.
void TestPlaylistEntries::wholeEntriesOfManyFound() {
    QByteArray bytes = "[playlist]\n";
    std::int64_t line = 1;
    QStringList expected;
    const auto found = [&expected](std::int64_t at, int n, FindingKind kind, const char* detail) {
        expected << QStringLiteral("%1 %2 %3 %4")
                        .arg(at)
                        .arg(n)
                        .arg(static_cast<int>(kind))
                        .arg(QLatin1String(detail));
    };
    for (int n = 1; n <= 300000; ++n) {
        const QByteArray number = QByteArray::number(n);
        if (n % 997 == 0) {
            bytes += "Title" + number + "=t\n";  // no file line
            found(line + 1, n, FindingKind::NoFilePath, "");
            line += 1;
        } else if (n % 65536 == 0 || n % 65536 == 1 || n == 300000) {
            bytes += "File" + number + "=f\n";  // no title, at a slice's edge or the end
            found(line + 1, n, FindingKind::NoTitle, "");
            line += 1;
        } else {
            bytes += "File" + number + "=f\nTitle" + number + "=t\n";
            line += 2;
        }
        if (n % 7 == 0) {
            bytes += "Length" + number + "=3.5\n";
            found(line + 1, n, FindingKind::FractionalLength, "3.5");
            line += 1;
        }
    }
    // Findings of single lines come in line order, those of whole entries after.
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char(' '), 0, 0).toLongLong() <
               b.section(QLatin1Char(' '), 0, 0).toLongLong();
    });
    playlist::ReadOptions onePass;
    onePass.threads = 1;
    for (const playlist::ReadOptions& options :
         {onePass, playlist::ReadOptions{}, smallChunks(3, 4093)}) {
        const PlaylistEntries e = readEntries(bytes, options);
        QCOMPARE(e.entries.size(), std::size_t{300000});
        QStringList read;
        for (const Finding& finding : e.findings) {
            read << QStringLiteral("%1 %2 %3 %4")
                        .arg(finding.line)
                        .arg(finding.entry)
                        .arg(static_cast<int>(finding.kind))
                        .arg(e.detail(finding));
        }
        QCOMPARE(read, expected);
    }
}

void TestPlaylistEntries::chunkedAsOnePass_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray entries =
        "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=5\nFile2=b.mp3\r\nTitle2=B\rLength2=3.25\n"
        "file03 =c\nTITLE3=C\n  Length3=x\nFile1=again\nTitle1=again\nLength9=-1\n"
        "NumberOfEntries=7\nVersion=2\nPlaylistName=Name\n";
    QTest::newRow("entries, findings of lines and of the whole") << entries;
    QTest::newRow("out of order, numbers going back far apart")
        << "File5=e\nTitle5=E\n" + entries + "File4=d\nFile2=bb\nTitle4=D\n";
    QTest::newRow("lines before the header, a second header, no end")
        << QByteArray("junk\n\n  [playlist]\nFile1=a\n[playlist]\n[other]\nTitle1=A");
    QTest::newRow("no header, titles apart")
        << QByteArray("File1=a\nFile2=b\nFile3=c\nTitle1=A\nTitle2=B\nTitle3=C\n");
    QTest::newRow("a byte-order mark first, and later as text")
        << "\xEF\xBB\xBF[playlist]\n\xEF\xBB\xBF" + entries + "\xEF\xBB\xBF" + "File8=h\n";
    QTest::newRow("Windows-1251, read again from the start")
        << "[playlist]\nFile1=a\nTitle1=" + toWindows1251("Кино") + "\n" + entries +
               toWindows1251("Tit\u0401le=\nFILE4=д\n");
    // Entries one after another, as most files have them: parts put them
    // together on their own, and join where the numbers go on.
    QByteArray inOrder = "[playlist]\n";
    for (int n = 1; n <= 40; ++n) {
        const QByteArray number = QByteArray::number(n);
        inOrder += "File" + number + "=f" + number + "\nTitle" + number + "=t\n";
        if (n % 3 != 0)
            inOrder += "Length" + number + "=" + number + "\n";
    }
    QTest::newRow("in order, with a repeat and a step back at the end")
        << inOrder + "NumberOfEntries=40\nVersion=2\nTitle40=again\nFile20=back\n";
    // A repeat's finding names its key as written, also where a part spells
    // its usual keys only when asked.
    QTest::newRow("in order, repeats with keys spelt otherwise")
        << inOrder + "TITLE40=again\nFile007=back\nLength8=8\nfile9=nine\n";
    QTest::newRow("in order, titles after their files far apart")
        << inOrder + "File41=x\nFile42=y\nTitle41=X\nTitle42=Y\nNumberOfEntries=9\n";
    QByteArray apart = "[playlist]\nFile1=a\nTitle1=A\n";
    for (int n = 2; n <= 20; ++n)
        apart += "File" + QByteArray::number(n) + "=f\n";
    for (int n = 2; n <= 20; ++n)
        apart += "Title" + QByteArray::number(n) + "=t\n";
    QTest::newRow("one entry together, then titles apart") << apart;
    QTest::newRow("a long line across many chunks") << "[playlist]\nFile1=" + QByteArray(300, 'x') +
                                                           "\nTitle1=" + QByteArray(300, 'y') +
                                                           "\nLength1=1\n";
}

void TestPlaylistEntries::chunkedAsOnePass() {
    // The chunked road, forced on small inputs, reads what the one pass does,
    // wherever the chunks cut the lines and however many threads take them.
    QFETCH(QByteArray, bytes);
    const QStringList onePass = shownReading(readEntries(bytes));
    for (const int threads : {2, 3}) {
        for (const std::int64_t chunk : {1, 2, 3, 7, 16, 61}) {
            const QStringList chunked =
                shownReading(readEntries(bytes, smallChunks(threads, chunk)));
            if (chunked != onePass)
                QFAIL(qPrintable(
                    QStringLiteral("%1 threads, chunks of %2:\n%3\n--- one pass:\n%4")
                        .arg(threads)
                        .arg(chunk)
                        .arg(chunked.join(QLatin1Char('\n')), onePass.join(QLatin1Char('\n')))));
        }
    }
}

void TestPlaylistEntries::findingsDropped_data() {
    chunkedAsOnePass_data();
    // Past 1 MiB the file is read in chunks on threads.
    QByteArray large = "[playlist]\n";
    for (int n = 1; n <= 60000; ++n) {
        const QByteArray number = QByteArray::number(n);
        large += " file0" + number + " =a\nTitle" + number + "=t\nLength" + number + "=x\n=\n";
    }
    QTest::newRow("findings on every line, in chunks") << large + "NumberOfEntries=3\n";
}

// A reading that keeps no findings reads the same entries, and keeps none of
// the findings' details either.
void TestPlaylistEntries::findingsDropped() {
    QFETCH(QByteArray, bytes);
    const TemporaryPlaylist file(bytes);
    QVERIFY(file.written());
    const EntriesLoad kept = readEntriesFile(file.path());
    const EntriesLoad dropped =
        readEntriesFile(file.path(), nullptr, nullptr, ReadFindings::Dropped);
    QVERIFY(kept.entries && dropped.entries);
    QVERIFY(dropped.entries->findings.empty());
    QCOMPARE(testing::entriesText(*dropped.entries),
             testing::entriesTextWithoutFindings(*kept.entries));
    QCOMPARE(dropped.entries->lines, kept.entries->lines);
    QCOMPARE(dropped.entries->encoding, kept.entries->encoding);
    QVERIFY(dropped.entries->texts.byteSize() <= kept.entries->texts.byteSize());
}

void TestPlaylistEntries::fileRefusals() {
    // The list's refusals, worded as a failed load of the list. A pipe is
    // refused without waiting for a writer, a device without being opened.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("p.pls"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path :
         {pipe, QStringLiteral("/dev/zero"), dir.path(), dir.filePath(QStringLiteral("none"))}) {
        const EntriesLoad load = readEntriesFile(path);
        QVERIFY(!load.entries);
        QCOMPARE(load.error,
                 playlist::loadFailureText(path, playlist::openPlaylistSource(path).reason));
        QVERIFY(load.error.startsWith(QStringLiteral("Не удалось загрузить файл «") + path));
    }
}

void TestPlaylistEntries::fileReadAndStamped() {
    const EntriesLoad fixture = readEntriesFile(fixturePath(QStringLiteral("cyrillic_cp1251.pls")));
    QVERIFY2(fixture.entries, qPrintable(fixture.error));
    QCOMPARE(fixture.entries->encoding, TextEncoding::Windows1251);
    QCOMPARE(fixture.entries->entries.size(), std::size_t{3});
    QCOMPARE(fixture.entries->text(fixture.entries->entries[0].title),
             QStringLiteral("Кино - Группа крови"));

    const TemporaryPlaylist file("[playlist]\nFile1=a\n");
    QVERIFY(file.written());
    const EntriesLoad load = readEntriesFile(file.path());
    QVERIFY(load.entries);
    QCOMPARE(std::optional<FileStamp>(load.stamp), fileStamp(file.path()));
    QFile f(file.path());
    QVERIFY(f.open(QIODevice::Append));
    f.write("Title1=b\n");
    f.close();
    QVERIFY(fileStamp(file.path()) != std::optional<FileStamp>(load.stamp));
    QVERIFY(!fileStamp(QStringLiteral("/nonexistent/x.pls")));
}

void TestPlaylistEntries::fileReadingCancelled() {
    // Longer than the first two pieces the file is read in.
    QByteArray bytes = "[playlist]\n";
    const QByteArray name = QByteArray(50, 'a') + '\n';
    for (int n = 1; n <= 100000; ++n)
        bytes += "File" + QByteArray::number(n) + '=' + name;
    const TemporaryPlaylist file(bytes);
    QVERIFY(file.written());
    std::atomic<bool> cancel{true};
    ReadProgress progress;
    const EntriesLoad load = readEntriesFile(file.path(), &cancel, &progress);
    QVERIFY(!load.entries);
    QVERIFY(load.error.isEmpty());
    // Stopped in its first piece: the bytes read so far, of the whole file.
    QCOMPARE(progress.bytesTotal.load(), qint64(bytes.size()));
    QVERIFY(progress.bytesRead > 0);
    QVERIFY2(progress.bytesRead < bytes.size(), qPrintable(QString::number(progress.bytesRead)));
    cancel = false;
    QCOMPARE(readEntriesFile(file.path(), &cancel, &progress).entries->entries.size(),
             std::size_t{100000});
    QCOMPARE(progress.bytesRead.load(), qint64(bytes.size()));
    QCOMPARE(progress.bytesTotal.load(), qint64(bytes.size()));
}

// A file read again as Windows-1251 ends with all its bytes read, not twice them.
void TestPlaylistEntries::fileReadingProgress() {
    const QString path = fixturePath(QStringLiteral("cyrillic_cp1251.pls"));
    ReadProgress progress;
    QVERIFY(readEntriesFile(path, nullptr, &progress).entries);
    QCOMPARE(progress.bytesTotal.load(), QFileInfo(path).size());
    QCOMPARE(progress.bytesRead.load(), QFileInfo(path).size());
    // A file that cannot be opened has no bytes to read.
    ReadProgress none;
    QVERIFY(!readEntriesFile(QStringLiteral("/nonexistent/x.pls"), nullptr, &none).entries);
    QCOMPARE(none.bytesTotal.load(), qint64(0));
}

QTEST_GUILESS_MAIN(TestPlaylistEntries)
#include "test_playlist_entries.moc"
