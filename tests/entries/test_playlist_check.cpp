// Tests src/entries/playlist_check: the findings of a playlist from its bytes,
// the summary, cancelling, and inputs meant to break it.

#include "blocking_stat.h"
#include "entries/playlist_check.h"
#include "piece_source.h"
#include "playlist_samples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

using namespace korvelin;
using namespace korvelin::entries;
using namespace korvelin::testing;

namespace {

// A finding as "line|entry|what|detail", the entry empty for a line of none.
QString row(const CheckResult& result, const Finding& f) {
    // The three-text arg() fills its markers in one pass, so a percent sign inside a detail, such
    // as /x/%zz%4%, is not taken for a marker.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(f.line)
        .arg(f.entry == 0 ? QString() : QString::number(f.entry), findingText(f.kind),
             result.detail(f));
}

// Keeps the order of the findings, so a comparison of two lists checks their order as well as
// their texts.
QStringList rows(const CheckResult& result) {
    QStringList out;
    for (const Finding& f : result.findings)
        out << row(result, f);
    return out;
}

QByteArray header() {
    return "[playlist]\n";
}

}  // namespace

// QTest runs the private slots. A slot ending in _data fills a table, and the slot of the same
// name without that ending runs once for each row of it. The helpers below the slots take playlist
// bytes through reading and checking, and give back rows that can be compared as text.
class TestPlaylistCheck : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void findings_data();
    void findings();
    void otherPlayers_data();
    void otherPlayers();
    void summary();
    void summaryLineEnds_data();
    void summaryLineEnds();
    void sameOnAnyNumberOfThreads();
    void handedOverRanges();
    void progressAndCancel();
    void cancelDuringAStatThatHangs();
    void hostilePaths();
    void noAccess();
    void millionRepeats();

  private:
    // Reads the bytes and checks them against dir_, with the findings kept in the result.
    CheckResult check(const QByteArray& bytes, const CheckOptions& options = {}) const;
    // The findings as the check hands them on, none kept, in the form of rows();
    // the counts must be the kept check's.
    QStringList handedRows(const QByteArray& bytes, const CheckResult& kept) const;
    // Stands for the playlist's folder and is shared by the tests. Relative paths in the samples
    // are looked up here, so a name added or removed in initTestCase can change the expected
    // findings of several cases.
    QTemporaryDir dir_;
};

// QTest calls this once before the other slots, and a failure here keeps them from running. The
// files stay empty, as the expected findings rest on whether a path exists and what it is.
void TestPlaylistCheck::initTestCase() {
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("folder"));
    QDir(dir_.path()).mkpath(QStringLiteral("sub"));
    QDir(dir_.path()).mkpath(QStringLiteral("deep/inner"));
    // The link stands in the playlist's folder but points two levels down. So inner-link/.. is
    // deep and not the playlist's folder, which tells a real walk through the path from a mere
    // shortening of its text.
    QVERIFY(QFile::link(dir_.filePath(QStringLiteral("deep/inner")),
                        dir_.filePath(QStringLiteral("inner-link"))));
    // Opening for writing creates the file, and the QFile closes it at the end of each round. The
    // Cyrillic name is there for the cases that decode paths.
    for (const char* name : {"present.mp3", "sub/b.mp3", "Песня.mp3", "deep/media.mp3"}) {
        QFile f(dir_.filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Opening a pipe for reading blocks until a writer comes, so a check that opened its files
    // would hang here instead of passing.
    QVERIFY(::mkfifo(QFile::encodeName(dir_.filePath(QStringLiteral("pipe"))).constData(), 0600) ==
            0);
}

// Runs the plain form of the check, with default options unless a test gives its own. Callers must
// not pass a cancel that gets set, since a stopped check ends the program.
CheckResult TestPlaylistCheck::check(const QByteArray& bytes, const CheckOptions& options) const {
    const PlaylistEntries entries = readEntries(bytes);
    std::optional<CheckResult> result = checkPlaylist(entries, dir_.path(), options);
    // QVERIFY leaves by a bare return, which a function with a result cannot use, so the failure
    // ends the run.
    if (!result)
        qFatal("the check stopped though nothing cancelled it");
    // Returning *result as it stands would copy the findings and their texts. They can run to
    // millions, so they are moved out.
    return std::move(*result);
}

// Runs the form of checkPlaylist that passes each finding to a callback, and builds the same rows
// from what arrives. A difference in the counts becomes one more row, so the caller's single
// comparison of rows catches it too.
QStringList TestPlaylistCheck::handedRows(const QByteArray& bytes, const CheckResult& kept) const {
    const PlaylistEntries entries = readEntries(bytes);
    QStringList out;
    CheckResult details;  // row() takes the detail from a pool
    // The callback writes to out and to the pool without a lock, so it relies on findings being
    // handed over one at a time. The rows are taken in order of arrival, which must be the order
    // of the kept findings.
    const std::optional<CheckResult> result = checkPlaylist(
        entries, dir_.path(), [&out, &details](const Finding& f, QByteArrayView detail) {
            // The finding comes as const, and its own detail does not refer to the local pool. The
            // copy is pointed at the bytes just added there, so row() can look them up.
            Finding copy = f;
            copy.detail = details.texts.add(detail);
            out << row(details, copy);
        });
    if (!result)
        qFatal("the check stopped though nothing cancelled it");
    // The findings must be empty here, as they went to the callback. The summary lines bring in
    // the remaining counts, the encoding and the line ends.
    if (!result->findings.empty() || result->findingCount != kept.findingCount ||
        result->readDifferently != kept.readDifferently || result->repeats != kept.repeats ||
        result->filesMissing != kept.filesMissing || summaryLines(*result) != summaryLines(kept))
        out << QStringLiteral("counts differ");
    return out;
}

// One row for each sample: the bytes of a playlist, and the findings expected from it as row()
// writes them. The findings go by line, and those on one line have a fixed order too.
void TestPlaylistCheck::findings_data() {
    // %D stands for the playlist's folder.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray entry1 = "File1=present.mp3\nTitle1=A\n";

    // Empty and blank lines, a further section and a matching entry count bring no findings.
    QTest::newRow("clean") << header() + entry1 +
                                  "Length1=245\nNumberOfEntries=1\nVersion=2\n\n  \n[other]\n"
                           << QStringList();
    // A length of -1 passes, though -2 does not in a later case, and blanks around the digits are
    // allowed.
    QTest::newRow("lengths players take")
        << header() +
               "File1=present.mp3\nTitle1=A\nLength1=-1\nFile2=sub/b.mp3\nTitle2=B\n"
               "Length2=187\nFile3=Песня.mp3\nTitle3=В\nLength3= 7 \n"
        << QStringList();
    // The detail shows the path joined to the playlist's folder, not as the playlist wrote it.
    QTest::newRow("file not found")
        << header() + "File1=absent.mp3\nTitle1=A\n"
        << QStringList{QStringLiteral("2|1|Файл не найден|%D/absent.mp3")};
    // Here stat fails because present.mp3 is no folder, which is another error than a name that
    // does not exist. Both must come out as a file not found.
    QTest::newRow("inside a file")
        << header() + "File1=present.mp3/x.mp3\nTitle1=A\n"
        << QStringList{QStringLiteral("2|1|Файл не найден|%D/present.mp3/x.mp3")};
    // ".." goes up from the link's target, as a player's open() does.
    QTest::newRow("up through a link to a folder")
        << header() +
               "File1=inner-link/../media.mp3\nTitle1=A\nFile2=deep/media.mp3\nTitle2=B\n"
               "File3=inner-link/../../present.mp3\nTitle3=C\nFile4=sub/none/../b.mp3\n"
               "Title4=D\n"
        << QStringList{QStringLiteral("4|2|Повтор записи|как запись 1"),
                       QStringLiteral("8|4|Файл не найден|%D/sub/none/../b.mp3")};
    // The path exists, so this is a finding of its own and not a file that was not found.
    QTest::newRow("folder") << header() + "File1=folder\nTitle1=A\n"
                            << QStringList{QStringLiteral("2|1|Папка вместо файла|%D/folder")};
    // A drive letter and a server share are recognised from the text alone. The detail is the path
    // as written, with no folder put before it and no finding of an absent file.
    QTest::newRow("other systems")
        << header() + "File1=C:\\Music\\a.mp3\nTitle1=A\nFile2=\\\\server\\share\\b.mp3\nTitle2=B\n"
        << QStringList{QStringLiteral("2|1|Путь другой системы|C:\\Music\\a.mp3"),
                       QStringLiteral("4|2|Путь другой системы|\\\\server\\share\\b.mp3")};
    // Four spellings of one file: relative, through ./sub/.., absolute with a double slash, and a
    // file address with its point written as %2E. The repeats name entry 1, not the entry just
    // before them.
    QTest::newRow("repeated paths")
        << header() + entry1 +
               "File2=./sub/../present.mp3\nTitle2=B\nFile3=" + QFile::encodeName(dir_.path()) +
               "//present.mp3\nTitle3=C\n" + "File4=file://" + QFile::encodeName(dir_.path()) +
               "/present%2Emp3\nTitle4=D\n"
        << QStringList{QStringLiteral("4|2|Повтор записи|как запись 1"),
                       QStringLiteral("6|3|Повтор записи|как запись 1"),
                       QStringLiteral("8|4|Повтор записи|как запись 1")};
    // Addresses are compared with their case, so /LIVE is no repeat of /live and entry 3 has no
    // finding.
    QTest::newRow("repeated addresses")
        << header() +
               "File1=http://radio.example/live\nTitle1=A\n"
               "File2=http://radio.example/live\nTitle2=B\n"
               "File3=http://radio.example/LIVE\nTitle3=C\n"
        << QStringList{QStringLiteral("4|2|Повтор записи|как запись 1")};
    QTest::newRow("repeat of a missing file, both said")
        << header() + "File1=gone.mp3\nTitle1=A\nFile2=gone.mp3\nTitle2=B\n"
        << QStringList{QStringLiteral("2|1|Файл не найден|%D/gone.mp3"),
                       QStringLiteral("4|2|Файл не найден|%D/gone.mp3"),
                       QStringLiteral("4|2|Повтор записи|как запись 1")};
    QTest::newRow("repeat is by number, not by line")
        << header() + "File2=present.mp3\nTitle2=B\nFile1=present.mp3\nTitle1=A\n"
        << QStringList{QStringLiteral("2|2|Повтор записи|как запись 1"),
                       QStringLiteral("4|1|Записи не по порядку|запись 1 после записи 2")};
    // Entries out of line order, the check's findings and the reading's at the
    // same lines, and runs of repeats of different entries.
    QTest::newRow("out of order, among the reading's findings")
        << header() +
               "File2=gone2.mp3\nTitle2=B\nFile1=gone.mp3\nTitle1=A\nJunk\nFile3=gone.mp3\n"
               "File4=present.mp3\nFile5=gone.mp3\nFile6=present.mp3\nFile7=present.mp3\n"
        << QStringList{QStringLiteral("2|2|Файл не найден|%D/gone2.mp3"),
                       QStringLiteral("4|1|Файл не найден|%D/gone.mp3"),
                       QStringLiteral("4|1|Записи не по порядку|запись 1 после записи 2"),
                       QStringLiteral("6||Строка не распознана|Junk"),
                       QStringLiteral("7|3|Файл не найден|%D/gone.mp3"),
                       QStringLiteral("7|3|Повтор записи|как запись 1"),
                       QStringLiteral("7|3|Нет названия|"),
                       QStringLiteral("8|4|Нет названия|"),
                       QStringLiteral("9|5|Файл не найден|%D/gone.mp3"),
                       QStringLiteral("9|5|Повтор записи|как запись 1"),
                       QStringLiteral("9|5|Нет названия|"),
                       QStringLiteral("10|6|Повтор записи|как запись 4"),
                       QStringLiteral("10|6|Нет названия|"),
                       QStringLiteral("11|7|Повтор записи|как запись 4"),
                       QStringLiteral("11|7|Нет названия|")};
    // %U stands for the folder above the playlist's: paths that share only a
    // start with the playlist's folder.
    QTest::newRow("out of the folder, and beside it")
        << header() + "File1=../gone.mp3\nTitle1=A\nFile2=" + QFile::encodeName(dir_.path()) +
               "x/gone.mp3\nTitle2=B\nFile3=" + QFile::encodeName(QFileInfo(dir_.path()).path()) +
               "/gone.mp3\nTitle3=C\nFile4=/\nTitle4=D\n"
        << QStringList{QStringLiteral("2|1|Файл не найден|%U/gone.mp3"),
                       QStringLiteral("4|2|Файл не найден|%Dx/gone.mp3"),
                       QStringLiteral("6|3|Файл не найден|%U/gone.mp3"),
                       QStringLiteral("6|3|Повтор записи|как запись 1"),
                       QStringLiteral("8|4|Папка вместо файла|/")};
    QTest::newRow("no file path")
        << header() + "Title1=A\nLength1=5\nLength2=6\nTitle2=B\nFile3=\nTitle3=C\n"
        << QStringList{QStringLiteral("2|1|Нет пути к файлу|"),
                       QStringLiteral("4|2|Нет пути к файлу|"),
                       QStringLiteral("6|3|Нет пути к файлу|")};
    QTest::newRow("no title") << header() + "File1=present.mp3\nLength1=5\n"
                              << QStringList{QStringLiteral("2|1|Нет названия|")};
    QTest::newRow("number repeated")
        << header() + entry1 + "Title1=B\nFile01=sub/b.mp3\nlength1=1\nLength1=2\n"
        << QStringList{QStringLiteral("4|1|Номер повторяется|Title1"),
                       QStringLiteral("5|1|Номер повторяется|File01"),
                       QStringLiteral("5|1|Номер с нулями впереди|File01"),
                       QStringLiteral("6|1|Ключ в другом регистре|length1"),
                       QStringLiteral("7|1|Номер повторяется|Length1")};
    QTest::newRow("length not a number")
        << header() + entry1 +
               "Length1=3:45\nFile2=sub/b.mp3\nTitle2=B\nLength2=\n"
               "File3=Песня.mp3\nTitle3=C\nLength3=1.2.3\nLength3=-2\n"
        << QStringList{QStringLiteral("4|1|Длительность не число|3:45"),
                       QStringLiteral("7|2|Длительность не число|"),
                       QStringLiteral("10|3|Длительность не число|1.2.3"),
                       QStringLiteral("11|3|Номер повторяется|Length3"),
                       QStringLiteral("11|3|Длительность не число|-2")};
    QTest::newRow("entry count") << header() + entry1 + "NumberOfEntries=3\nNumberOfEntries=1\n"
                                 << QStringList{QStringLiteral(
                                        "4||Число записей не совпадает|указано 3, найдено 1")};
    // A count that is no number gives the same finding as a wrong one, and shows the text without
    // the blanks around it.
    QTest::newRow("entry count not a number")
        << header() + entry1 + "NumberOfEntries= один \n"
        << QStringList{QStringLiteral("4||Число записей не совпадает|указано один, найдено 1")};
    // The header's own case is under test too, so header() is not used. [PlayList] passes without
    // a finding, while the keys are reported but still read: the entry has its file and title, and
    // the count agrees.
    QTest::newRow("keys in another case")
        << QByteArray(
               "[PlayList]\nfile1=present.mp3\nTITLE1=A\nnumberofentries=1\nVERSION=2\n"
               "playlistname=x\n")
        << QStringList{QStringLiteral("2|1|Ключ в другом регистре|file1"),
                       QStringLiteral("3|1|Ключ в другом регистре|TITLE1"),
                       QStringLiteral("4||Ключ в другом регистре|numberofentries"),
                       QStringLiteral("5||Ключ в другом регистре|VERSION"),
                       QStringLiteral("6||Ключ в другом регистре|playlistname")};
    QTest::newRow("blanks before keys")
        << header() + "  File1=present.mp3\n\tTitle1=A\n title1 =B\n"
        << QStringList{QStringLiteral("2|1|Пробел перед ключом|"),
                       QStringLiteral("3|1|Пробел перед ключом|"),
                       QStringLiteral("4|1|Номер повторяется|title1"),
                       QStringLiteral("4|1|Ключ в другом регистре|title1"),
                       QStringLiteral("4|1|Пробел перед ключом|"),
                       QStringLiteral("4|1|Пробел перед знаком =|title1")};
    // 300 letters of two bytes each in UTF-8. The expected detail keeps the first 200 of them, 400
    // of the 600 bytes, and so ends on a whole letter.
    const QByteArray longLine = QString(300, QChar(0x0416)).toUtf8();
    // A key needs a number from 1 up and nothing after it, so File, File0, FileA and Title1x are
    // not keys. None of these lines makes an entry, which leaves the entry column empty.
    QTest::newRow("lines not recognised")
        << header() + entry1 +
               "just text\nFile=x\nFile0=x\nFileA=x\nTitle1x=y\n#comment\n[unclosed\n" + longLine +
               "\n"
        << QStringList{QStringLiteral("4||Строка не распознана|just text"),
                       QStringLiteral("5||Строка не распознана|File=x"),
                       QStringLiteral("6||Строка не распознана|File0=x"),
                       QStringLiteral("7||Строка не распознана|FileA=x"),
                       QStringLiteral("8||Строка не распознана|Title1x=y"),
                       QStringLiteral("9||Строка не распознана|#comment"),
                       QStringLiteral("10||Строка не распознана|[unclosed"),
                       QStringLiteral("11||Строка не распознана|") + QString(200, QChar(0x0416))};
    QTest::newRow("no header") << entry1
                               << QStringList{QStringLiteral("1||Нет заголовка [playlist]|")};
    // Empty input has no lines, yet its finding must carry a line number, which is 1.
    QTest::newRow("empty file") << QByteArray()
                                << QStringList{QStringLiteral("1||Нет заголовка [playlist]|")};
    // Every line end counts a line, whichever it is.
    QTest::newRow("line numbers over mixed ends")
        << QByteArray("[playlist]\r\nFile1=present.mp3\rTitle1=A\n\r\nFile2=absent.mp3\r")
        << QStringList{QStringLiteral("5|2|Файл не найден|%D/absent.mp3"),
                       QStringLiteral("5|2|Нет названия|")};
}

// The folder's name differs from run to run, so the placeholders are filled in here. Each sample
// goes through both forms of the check, which must give the same rows.
void TestPlaylistCheck::findings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    expected.replaceInStrings(QStringLiteral("%D"), dir_.path());
    expected.replaceInStrings(QStringLiteral("%U"), QFileInfo(dir_.path()).path());
    const CheckResult result = check(bytes);
    QCOMPARE(rows(result), expected);
    QCOMPARE(handedRows(bytes, result), expected);
}

void TestPlaylistCheck::otherPlayers_data() {
    // What other players read otherwise than Korvelin, each in a playlist
    // that is clean but for it; %D stands for the playlist's folder.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray entry1 = "File1=present.mp3\nTitle1=A\n";
    // The same detail serves two findings, the byte-order mark and the lines before the header.
    const QString mayNotRead = QStringLiteral("другие программы могут не прочитать список");

    // The mark is taken off before the header is looked for, so there is no finding of an absent
    // header.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[playlist]\n") + entry1
        << QStringList{QStringLiteral("1||Метка порядка байтов|") + mayNotRead};
    // The finding stands at the header's own line, 2. The empty line above it does not count as a
    // line before the header.
    QTest::newRow("blanks before the header")
        << QByteArray("\n \t[playlist]\n") + entry1
        << QStringList{QStringLiteral("2||Пробел перед заголовком|")};
    // 01 and 001 both mean entry 1, so the title and the length join the file and no part of the
    // entry is reported as absent.
    QTest::newRow("numbers with zeros before")
        << header() + "File01=present.mp3\nTitle01=A\nLength001=5\n"
        << QStringList{QStringLiteral("2|1|Номер с нулями впереди|File01"),
                       QStringLiteral("3|1|Номер с нулями впереди|Title01"),
                       QStringLiteral("4|1|Номер с нулями впереди|Length001")};
    // Spaces and tabs both count. The detail is the bare key, and NumberOfEntries belongs to no
    // entry.
    QTest::newRow("blanks before =")
        << header() + "File1 =present.mp3\nTitle1\t=A\nNumberOfEntries  =1\n"
        << QStringList{QStringLiteral("2|1|Пробел перед знаком =|File1"),
                       QStringLiteral("3|1|Пробел перед знаком =|Title1"),
                       QStringLiteral("4||Пробел перед знаком =|NumberOfEntries")};
    // Holds both the finding's text and its detail, so the rows below put only the line and the
    // entry before it.
    const QString backslash = QStringLiteral(
        "Обратная косая черта в пути|другие программы ищут "
        "файл с \\ в имени");
    // Korvelin takes the backslash as a slash: sub\b.mp3 is found as sub/b.mp3, and an absent file
    // is named with slashes. A file address is a local path too, so entry 3 gets the finding as
    // well.
    QTest::newRow("backslash in a local path")
        << header() + "File1=sub\\b.mp3\nTitle1=A\nFile2=sub\\none.mp3\nTitle2=B\n" +
               "File3=file:///x\\y.mp3\nTitle3=C\n"
        << QStringList{QStringLiteral("2|1|") + backslash,
                       QStringLiteral("4|2|Файл не найден|%D/sub/none.mp3"),
                       QStringLiteral("4|2|") + backslash,
                       QStringLiteral("6|3|Файл не найден|/x/y.mp3"),
                       QStringLiteral("6|3|") + backslash};
    QTest::newRow("Windows-1251, once")
        << toWindows1251(
               "[playlist]\nFile1=Песня.mp3\nTitle1=Кино\nFile2=present.mp3\n"
               "Title2=Ария\n")
        << QStringList{QStringLiteral(
               "1||Кодировка Windows-1251|другие программы могут показать названия неверно")};
    QTest::newRow("entries out of order, once")
        << header() +
               "File2=sub/b.mp3\nTitle2=B\nFile1=present.mp3\nTitle1=A\n"
               "File5=http://x.example/5\nTitle5=E\nFile4=http://x.example/4\nTitle4=D\n"
        << QStringList{QStringLiteral("4|1|Записи не по порядку|запись 1 после записи 2")};
    QTest::newRow("out of order at an entry's first line")
        << header() + "Length2=5\nTitle1=A\nFile2=sub/b.mp3\nTitle2=B\nFile1=present.mp3\n"
        << QStringList{QStringLiteral("3|1|Записи не по порядку|запись 1 после записи 2")};
    // A point with no digits after it still makes a fraction and not a wrong number. The detail is
    // the value as written, with its blanks.
    QTest::newRow("seconds with a fraction")
        << header() + entry1 + "Length1=187.25\nFile2=sub/b.mp3\nTitle2=B\nLength2= 7. \n"
        << QStringList{QStringLiteral("4|1|Дробная длительность|187.25"),
                       QStringLiteral("7|2|Дробная длительность| 7. ")};
    QTest::newRow("titles apart from the files")
        << header() +
               "File1=present.mp3\nFile2=sub/b.mp3\nLength1=5\nLength2=6\nTitle1=A\n"
               "Title2=B\n"
        << QStringList{QStringLiteral("6|1|Названия отдельно от файлов|")};
    QTest::newRow("titles apart, at the first after the last file")
        << header() +
               "File1=present.mp3\nFile2=sub/b.mp3\nTitle1=A\nFile3=Песня.mp3\nTitle2=B\n"
               "Title3=C\n"
        << QStringList{QStringLiteral("6|2|Названия отдельно от файлов|")};
    // The lines before the header are reported once, at the first that is not blank. Each
    // unrecognised line among them has its own finding besides.
    QTest::newRow("lines before the header")
        << QByteArray("junk\n\n; comment\n[playlist]\n") + entry1
        << QStringList{QStringLiteral("1||Строка не распознана|junk"),
                       QStringLiteral("1||Строки до заголовка|") + mayNotRead,
                       QStringLiteral("3||Строка не распознана|; comment")};
    // File1 above the header and Title1 below it make one whole entry: neither a path nor a title
    // is reported as absent.
    QTest::newRow("a key and a section before the header")
        << QByteArray("[other]\nFile1=present.mp3\n[playlist]\nTitle1=A\n")
        << QStringList{QStringLiteral("1||Строки до заголовка|") + mayNotRead};
    QTest::newRow("all at once, in line order")
        << QByteArray(
               "\xEF\xBB\xBFx\n [playlist]\nFile2=sub\\b.mp3\nFile01 =present.mp3\n"
               "Title2=B\nTitle1=A\nLength1=1.5\n")
        << QStringList{QStringLiteral("1||Строка не распознана|x"),
                       QStringLiteral("1||Метка порядка байтов|") + mayNotRead,
                       QStringLiteral("1||Строки до заголовка|") + mayNotRead,
                       QStringLiteral("2||Пробел перед заголовком|"),
                       QStringLiteral("3|2|") + backslash,
                       QStringLiteral("4|1|Записи не по порядку|запись 1 после записи 2"),
                       QStringLiteral("4|1|Номер с нулями впереди|File01"),
                       QStringLiteral("4|1|Пробел перед знаком =|File01"),
                       QStringLiteral("5|2|Названия отдельно от файлов|"),
                       QStringLiteral("7|1|Дробная длительность|1.5")};

    // What other players read as Korvelin does.
    QTest::newRow("header after blank lines only")
        << QByteArray("\n  \n\t\r\n[playlist]\n") + entry1 << QStringList();
    // The counterpart of the Windows-1251 case: the same kind of text in UTF-8 needs no finding.
    QTest::newRow("UTF-8 Cyrillic") << header() + "File1=Песня.mp3\nTitle1=Кино\n" << QStringList();
    // Numbers may leave gaps, and their order is that of the values: as text File10 would sort
    // before File9. The entries are addresses, so no file is looked for.
    QByteArray ten = header();
    for (int n : {1, 2, 3, 5, 8, 9, 10, 11, 100})
        ten += "File" + QByteArray::number(n) + "=http://x.example/" + QByteArray::number(n) +
               "\nTitle" + QByteArray::number(n) + "=t\n";
    QTest::newRow("in order, File10 after File9") << ten << QStringList();
    QTest::newRow("whole seconds")
        << header() +
               "File1=present.mp3\nTitle1=A\nLength1=245\nFile2=sub/b.mp3\nTitle2=B\n"
               "Length2= 7 \nFile3=http://x.example/\nTitle3=C\nLength3=-1\n"
        << QStringList();
    // Order is judged by where the entries begin, so a late line of entry 1 does not count as out
    // of order.
    QTest::newRow("a length written after the next entry")
        << header() + "File1=present.mp3\nTitle1=A\nFile2=sub/b.mp3\nTitle2=B\nLength1=5\n"
        << QStringList();
    // The first title after the last File line belongs to that same file, so Title1 further down
    // does not make the titles count as apart.
    QTest::newRow("one entry's lines together")
        << header() + "File1=present.mp3\nFile2=sub/b.mp3\nTitle2=B\nTitle1=A\n"
        << QStringList();
    // Only local paths are held to this rule; in an address the backslash brings no finding.
    QTest::newRow("backslash in an address") << header() + "File1=http://x.example/a\\b\nTitle1=A\n"
                                             << QStringList();
}

// Besides the rows, this checks the count of what others read differently, and that reading the
// same bytes in small pieces changes nothing.
void TestPlaylistCheck::otherPlayers() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    expected.replaceInStrings(QStringLiteral("%D"), dir_.path());
    const CheckResult result = check(bytes);
    QCOMPARE(rows(result), expected);
    QCOMPARE(handedRows(bytes, result), expected);
    // The expected rows give the count themselves, less three kinds that are not about other
    // players. The case with backslashes has five rows, two of them for absent files, which leaves
    // 3. A new kind of row that others read alike must be added to this filter.
    const auto counted = std::count_if(expected.begin(), expected.end(), [](const QString& row) {
        return !row.contains(QStringLiteral("Строка не распознана")) &&
               !row.contains(QStringLiteral("Файл не найден")) &&
               !row.contains(QStringLiteral("Номер повторяется"));
    });
    QCOMPARE(result.readDifferently, counted);
    QVERIFY(summaryLines(result).contains(
        QStringLiteral("Другие программы прочтут иначе: %1").arg(counted)));
    // The same, however the bytes come.
    for (const qsizetype piece : {1, 2, 5}) {
        // Pieces of 1 or 2 bytes break up the three-byte mark, the letters of several bytes and
        // the keys, so the reading has to carry its state from piece to piece.
        PieceSource source(bytes, piece);
        PlaylistEntries entries;
        QCOMPARE(readEntries(source, entries), 0);
        QCOMPARE(rows(*checkPlaylist(entries, dir_.path())), rows(result));
    }
}

void TestPlaylistCheck::summary() {
    // Title9 has no file, so entry 9 adds to the entries but to none of the kinds of place: 5
    // present, 2 absent, 2 addresses and 1 of another system make 10 of the 11.
    const QByteArray bytes =
        header() +
        "File1=present.mp3\nTitle1=A\nFile2=sub/b.mp3\nTitle2=B\nFile3=absent.mp3\nTitle3=C\n"
        "File4=folder\nTitle4=D\nFile5=http://a.example/x\nTitle5=E\nFile6=mms://b.example/y\n"
        "Title6=F\nFile7=D:/x.mp3\nTitle7=G\nFile8=present.mp3\nTitle8=H\nTitle9=I\n"
        "File10=pipe\nTitle10=J\nFile11=/dev/zero\nTitle11=K\n";
    const CheckResult result = check(bytes);
    QCOMPARE(result.entries, 11);
    QCOMPARE(result.filesPresent, 5);  // present.mp3 twice, sub/b.mp3, the pipe, the device
    // absent.mp3 and the folder: a folder where a file should be counts as a file that is not
    // there.
    QCOMPARE(result.filesMissing, 2);
    QCOMPARE(result.addresses, 2);
    QCOMPARE(result.otherSystem, 1);
    QCOMPARE(result.repeats, 1);
    // The five remarks are the absent file, the folder, the path of another system, the repeat and
    // the entry without a path. The order of these lines is part of the test, and the comparisons
    // below pick lines by their position.
    QCOMPARE(summaryLines(result),
             QStringList({QStringLiteral("Записей: 11"), QStringLiteral("Файлов на месте: 5"),
                          QStringLiteral("Файлов нет: 2"), QStringLiteral("Потоков и адресов: 2"),
                          QStringLiteral("Путей другой системы: 1"), QStringLiteral("Повторов: 1"),
                          QStringLiteral("Замечаний: 5"),
                          QStringLiteral("Другие программы прочтут иначе: 0"),
                          QStringLiteral("Кодировка: UTF-8"), QStringLiteral("Концы строк: LF")}));
    // The list's count, when given, stands beside the entries' own.
    QCOMPARE(summaryLines(result, 12).mid(0, 2),
             QStringList({QStringLiteral("Записей: 11"), QStringLiteral("Треков в списке: 12")}));
    // The list's count adds one line at position 1 and changes nothing after it, though 12 does
    // not agree with the 11 entries.
    QCOMPARE(summaryLines(result, 12).mid(2), summaryLines(result).mid(1));

    // The file is on the disk under its UTF-8 name, so it counts as present only if the path was
    // decoded from Windows-1251.
    const CheckResult cp1251 =
        check(toWindows1251("[playlist]\r\nFile1=Песня.mp3\r\nTitle1=А\r\n"));
    QCOMPARE(cp1251.encoding, TextEncoding::Windows1251);
    QCOMPARE(cp1251.filesPresent, 1);
    // Skips the seven lines of counts from entries to remarks. The 1 read differently is the
    // encoding itself.
    QCOMPARE(summaryLines(cp1251).mid(7),
             QStringList({QStringLiteral("Другие программы прочтут иначе: 1"),
                          QStringLiteral("Кодировка: Windows-1251"),
                          QStringLiteral("Концы строк: CR LF")}));
}

void TestPlaylistCheck::summaryLineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // The last line has no end at all, which does not make the ends mixed.
    QTest::newRow("LF, the last line open")
        << QByteArray("[playlist]\nVersion=2") << QStringLiteral("Концы строк: LF");
    QTest::newRow("CR") << QByteArray("[playlist]\rVersion=2\r")
                        << QStringLiteral("Концы строк: CR");
    QTest::newRow("mixed") << QByteArray("[playlist]\r\nVersion=2\n")
                           << QStringLiteral("Концы строк: смешанные");
    QTest::newRow("none") << QByteArray("[playlist]") << QStringLiteral("Концы строк: нет");
}

// The line ends close the summary, so last() picks them out whatever stands above.
void TestPlaylistCheck::summaryLineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(summaryLines(check(bytes)).last(), line);
}

void TestPlaylistCheck::sameOnAnyNumberOfThreads() {
    // Many blocks of entries, repeats across them, every kind of place.
    QByteArray bytes = header();
    // The remainder by 7 picks the kind of place and %1 takes the remainder by 500, so names recur
    // far apart. The first and the sixth kind are one file in two spellings, which 8571 entries
    // share.
    const char* files[] = {"present.mp3", "absent%1.mp3",       "folder", "http://x.example/%1",
                           "E:\\%1.mp3",  "sub/../present.mp3", ""};
    for (int n = 1; n <= 30000; ++n) {
        bytes += "File" + QByteArray::number(n) + '=' +
                 QByteArray(files[n % 7]).replace("%1", QByteArray::number(n % 500)) + '\n';
        // Entries with a number divisible by 11 lack a title, so findings from the reading lie
        // among those of the check.
        if (n % 11 != 0)
            bytes += "Title" + QByteArray::number(n) + "=t\n";
    }
    // One thread gives the reference, and seven must give the same rows in the same order, however
    // the entries were shared out.
    CheckOptions one;
    one.threads = 1;
    const CheckResult a = check(bytes, one);
    CheckOptions many;
    many.threads = 7;
    const CheckResult b = check(bytes, many);
    QCOMPARE(rows(b), rows(a));
    QCOMPARE(summaryLines(b), summaryLines(a));
    // Keeps the sample honest: were repeats to become rare, the comparison above would say little
    // about finding them across threads.
    QVERIFY(a.repeats > 15000);
}

// A check that hands its findings on locates its entries a range at a time
// and keeps only the first of each path: the same findings as the kept ones,
// with repeats across ranges of every kind of place.
void TestPlaylistCheck::handedOverRanges() {
    QByteArray bytes = header();
    // The first and the fourth kind can name the same file in two spellings: entry 3 is
    // sub/../absent3.mp3, and entry 636, with 636 % 211 = 3, is absent3.mp3 and so its repeat.
    const char* files[] = {
        "absent%1.mp3", "http://x.example/%1", "E:\\%1.mp3", "sub/../absent%1.mp3", "folder", ""};
    for (int n = 1; n <= 600000; ++n) {
        const int k = n % 6 == 0 ? n % 211 : n % 199998;  // a kind repeats 199998 on
        bytes += "File" + QByteArray::number(n) + '=' +
                 QByteArray(files[n % 6]).replace("%1", QByteArray::number(k)) + '\n';
    }
    const CheckResult kept = check(bytes);
    QVERIFY(kept.repeats > 300000);
    // The kept findings are the reference, so the handed ones must match them in number, text and
    // order.
    QCOMPARE(handedRows(bytes, kept), rows(kept));
}

void TestPlaylistCheck::progressAndCancel() {
    // None of the 50000 files exists and all have titles. The entries are read once and serve the
    // three runs below.
    QByteArray bytes = header();
    for (int n = 1; n <= 50000; ++n)
        bytes += "File" + QByteArray::number(n) + "=x" + QByteArray::number(n) + "\nTitle" +
                 QByteArray::number(n) + "=t\n";
    const PlaylistEntries entries = readEntries(bytes);

    // Reports come from the workers, one at a time, rising to the whole.
    std::mutex mutex;
    // Filled by the workers under the mutex, and read here only after the check has returned.
    std::vector<std::int64_t> seen;
    std::vector<std::int64_t> totals;
    std::atomic<bool> overlapping{false};
    std::atomic<int> inside{0};
    CheckOptions options;
    options.threads = 4;
    options.progress = [&](std::int64_t done, std::int64_t total) {
        // fetch_add gives the value from before, so anything but 0 means another report is still
        // running. This is asked ahead of the lock, which would make the reports wait for one
        // another and hide an overlap.
        if (inside.fetch_add(1) != 0)
            overlapping = true;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(done);
            totals.push_back(total);
        }
        // Comes last, so the count stays up for the whole of the report.
        inside.fetch_sub(1);
    };
    QVERIFY(checkPlaylist(entries, dir_.path(), options));
    QVERIFY(!overlapping);
    QVERIFY(std::all_of(totals.begin(), totals.end(), [](std::int64_t t) { return t == 50000; }));
    // With a single report the test for a rising order would pass without showing anything.
    QVERIFY(seen.size() > 1);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.back(), 50000);

    // Set before: nothing is done. Set from the progress, as a window's button
    // would meanwhile: the check stops.
    std::atomic<bool> cancel{true};
    options.cancel = &cancel;
    options.progress = {};
    QVERIFY(!checkPlaylist(entries, dir_.path(), options));
    // Must be cleared again, or the next run would stop before its first report. lastDone would
    // then still be 0 and the last test would pass without a cancel from the progress.
    cancel = false;
    std::int64_t lastDone = 0;
    // lastDone is a plain number written from the workers, which relies on the reports coming one
    // at a time, as tested above.
    options.progress = [&](std::int64_t done, std::int64_t) {
        lastDone = done;
        cancel = true;
    };
    QVERIFY(!checkPlaylist(entries, dir_.path(), options));
    // Further reports may follow the one that set the cancel; only a report of all 50000 is ruled
    // out.
    QVERIFY(lastDone < 50000);
}

// A stat that hangs holds its worker; a cancel meanwhile is seen before the
// next stat, not at the end of a block, and the check gives nothing.
void TestPlaylistCheck::cancelDuringAStatThatHangs() {
    // The first path holds the text given to BlockingStat below. The 199 entries after it are the
    // work a late look at the cancel would still go through.
    QByteArray bytes = header() + "File1=share/hung.mp3\n";
    for (int n = 2; n <= 200; ++n)
        bytes += "File" + QByteArray::number(n) + "=x" + QByteArray::number(n) + ".mp3\n";
    const PlaylistEntries entries = readEntries(bytes);
    BlockingStat stat("hung");
    std::atomic<bool> cancel{false};
    CheckOptions options;
    // With one worker, and that one held in the first stat, no other call can be made meanwhile,
    // so the count of calls is definite.
    options.threads = 1;
    options.cancel = &cancel;
    options.stat = stat.call();
    // Written by the thread and read only after join(), so it needs no lock.
    std::optional<CheckResult> result;
    std::thread worker([&] { result = checkPlaylist(entries, dir_.path(), options); });
    // The cancel must be set while the stat is held. Waiting here makes sure that the check has
    // got that far.
    QVERIFY(stat.waitUntilHeld());
    cancel = true;
    // Taken before the release, so that a call made after it would show as a difference between
    // the two counts below.
    const int callsAtCancel = stat.calls();
    stat.release();
    worker.join();
    QVERIFY(!result);
    QCOMPARE(callsAtCancel, 1);
    QCOMPARE(stat.calls(), 1);
}

void TestPlaylistCheck::hostilePaths() {
    // Only stat: a pipe and a device are reported as there and never opened,
    // which would block on the pipe and read /dev/zero for ever.
    const QByteArray longName(100000, 'n');
    // Entry 3 has a name far longer than a file system takes. Entries 4 and 7 hold a zero byte,
    // one written as it is and one as %00. Entries 5 and 6 have percent signs that are no valid
    // escapes. The zero byte is added by count, as a literal turned into a QByteArray would end at
    // it.
    QByteArray bytes = header() +
                       "File1=pipe\nTitle1=A\nFile2=/dev/zero\nTitle2=B\nFile3=" + longName +
                       "\nTitle3=C\nFile4=a" + QByteArray(1, '\0') +
                       "b\nTitle4=D\nFile5=file:///x/%zz%4%\nTitle5=E\nFile6=%zz\nTitle6=F\n" +
                       "File7=file:///present%00.mp3\nTitle7=G\n";
    const CheckResult result = check(bytes);
    QCOMPARE(result.filesPresent, 2);
    QCOMPARE(result.filesMissing, 5);
    const QString folder = dir_.path();
    // A zero byte does not cut the path short in the detail, and broken escapes stay as written.
    // The pipe and the device have no rows, as both count as present.
    QCOMPARE(rows(result),
             QStringList({QStringLiteral("6|3|Файл не найден|") + folder + QLatin1Char('/') +
                              QString::fromLatin1(longName),
                          QStringLiteral("8|4|Файл не найден|") + folder + QStringLiteral("/a") +
                              QChar(0) + QStringLiteral("b"),
                          QStringLiteral("10|5|Файл не найден|/x/%zz%4%"),
                          QStringLiteral("12|6|Файл не найден|") + folder + QStringLiteral("/%zz"),
                          QStringLiteral("14|7|Файл не найден|/present") + QChar(0) +
                              QStringLiteral(".mp3")}));
}

void TestPlaylistCheck::noAccess() {
    // A folder that stat may not look into: its file is refused, not absent.
    QTemporaryDir dir;
    // Lies in a folder of its own, as the changes of permission would disturb the tests that share
    // dir_.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QFile(locked + QStringLiteral("/a.mp3")).open(QIODevice::WriteOnly);
    // The file was created first, as a folder of mode 0 lets ordinary users neither create nor
    // look up anything in it. stat then fails for lack of permission, which is another error than
    // for an absent file.
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
    const PlaylistEntries entries =
        readEntries(header() + "File1=locked/a.mp3\nTitle1=A\nFile2=b.mp3\nTitle2=B\n");
    // Used both directly and in a forked child, where only the thread that called fork() lives on.
    // The entries were read before, so the child has just the check to do.
    const auto checkRows = [&] {
        CheckOptions options;
        options.threads = 1;
        return rows(*checkPlaylist(entries, dir.path(), options));
    };
    const QStringList expected{
        QStringLiteral("2|1|Нет доступа|") + locked + QStringLiteral("/a.mp3"),
        QStringLiteral("4|2|Файл не найден|") + dir.filePath(QStringLiteral("b.mp3"))};
    if (::geteuid() != 0) {
        QCOMPARE(checkRows(), expected);
    } else {
        // Root passes every permission: the check runs as nobody in a child.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group is given up first, since a process that has left root may no longer change
            // it. If either step fails, && skips the check and the child reports failure. _exit
            // then ends the child without running destructors, which would remove the folder the
            // parent still uses.
            const bool same =
                ::setgid(65534) == 0 && ::setuid(65534) == 0 && checkRows() == expected;
            ::_exit(same ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit status means something only if the child ended by itself and not by a signal,
        // so this is asked first.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    // Gives the owner access again, without which an ordinary user's QTemporaryDir could not
    // remove the file inside when it goes out of scope.
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0700) == 0);
}

void TestPlaylistCheck::millionRepeats() {
    QByteArray bytes = header();
    // A line takes at most 24 bytes, as in File1000000=present.mp3 with its end, so the whole fits
    // and the array need not grow on the way.
    bytes.reserve(40'000'000);
    for (int n = 1; n <= 1'000'000; ++n)
        bytes += "File" + QByteArray::number(n) + "=present.mp3\n";
    const CheckResult result = check(bytes);
    QCOMPARE(result.repeats, 999'999);
    // A repeat still counts as a file in place, so present files and repeats overlap.
    QCOMPARE(result.filesPresent, 1'000'000);
    // Each entry lacks a title too; the repeats name the first.
    QCOMPARE(result.findings.size(), std::size_t{1'999'999});
    QCOMPARE(row(result, result.findings[result.findings.size() - 2]),
             QStringLiteral("1000001|1000000|Повтор записи|как запись 1"));
    QCOMPARE(row(result, result.findings.back()), QStringLiteral("1000001|1000000|Нет названия|"));
}

// Gives the tests a QCoreApplication only, so they run without a display.
QTEST_GUILESS_MAIN(TestPlaylistCheck)
#include "test_playlist_check.moc"
