// Tests src/formats/formats: the one list of formats and what the dialogs, the
// shell and the desktop entry take from it.

#include "entries_text.h"
#include "formats/csv.h"
#include "formats/formats.h"
#include "formats/m3u.h"
#include "formats/pls.h"
#include "formats/xspf.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace korvelin;
using namespace korvelin::formats;

namespace {

// Holds the table of formats and the look-ups built on it against literal texts, then runs the
// reading hooks on real files. The look-ups differ on a miss: writtenFormatOf and
// formatOfSaveFilter give null, while readFormatOf falls back to PLS. The hook tests save their
// bytes with this helper under a name whose extension picks the format, then call reader or
// entriesOnly through the Format found. The helper succeeds when the file took the full byte
// count, and it closes the file on return, before a reader opens it.
bool written(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestFormats : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void eachFormatIsWhole();
    void writtenFormat_data();
    void writtenFormat();
    void shellTexts();
    void manualPages_data();
    void manualPages();
    void readFormat_data();
    void readFormat();
    void openFilters();
    void readerHooks_data();
    void readerHooks();
    void entriesOnly_data();
    void entriesOnly();
    void mimeTypes();
};

// A format added with a filter that misses its extension, or an extension
// in upper case that no lookup would find, fails here.
void TestFormats::eachFormatIsWhole() {
    // A new format has to raise this count by hand, which leads its author to the literal lists in
    // the other tests.
    QCOMPARE(all().size(), std::size_t{4});
    for (const Format* format : all()) {
        QVERIFY2(!format->extensions.isEmpty(), qPrintable(format->name));
        QVERIFY(!format->mimeTypes.isEmpty());
        for (const QString& extension : format->extensions) {
            QCOMPARE(extension, extension.toLower());
            // An empty filter passes, which leaves room for a format that is written but not
            // opened.
            if (format != &pls() && !format->openFilter.isEmpty())
                QVERIFY2(format->openFilter.contains(QStringLiteral("*.") + extension),
                         qPrintable(format->openFilter));
        }
        // Writer and saved extension come as a pair: a format has both or neither.
        QCOMPARE(format->writer != nullptr, !format->savedExtension.isEmpty());
        if (format->writer) {
            QVERIFY(format->extensions.contains(format->savedExtension));
            QVERIFY(format->saveFilter.contains(QStringLiteral("*.") + format->savedExtension));
            // The filter text must lead back to the same Format object, so two written formats
            // cannot share one text.
            QCOMPARE(formatOfSaveFilter(format->saveFilter), format);
        }
    }
    QVERIFY(!formatOfSaveFilter(QStringLiteral("Все файлы (*)")));
}

void TestFormats::writtenFormat_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");  // empty for none
    QTest::newRow("pls") << QStringLiteral("/a/b.pls") << QStringLiteral("PLS");
    QTest::newRow("M3U8 upper case") << QStringLiteral("b.M3U8") << QStringLiteral("M3U8");
    // The last suffix decides, so the .y in the middle is ignored.
    QTest::newRow("xspf") << QStringLiteral("x.y.xspf") << QStringLiteral("XSPF");
    QTest::newRow("csv") << QStringLiteral("таблица.Csv") << QStringLiteral("CSV");
    // Read as M3U, but never written so: its bytes would be UTF-8.
    QTest::newRow("m3u is not m3u8") << QStringLiteral("b.m3u") << QString();
    // The dot belongs to a directory, so the file itself has no extension.
    QTest::newRow("no extension") << QStringLiteral("/a.pls/b") << QString();
}

void TestFormats::writtenFormat() {
    QFETCH(QString, path);
    QFETCH(QString, format);
    const Format* got = writtenFormatOf(path);
    // A null format becomes an empty string, which is how the table above writes "none".
    QCOMPARE(got ? got->name : QString(), format);
}

void TestFormats::shellTexts() {
    QCOMPARE(writtenExtensionsText(), QStringLiteral(".pls, .m3u8, .xspf или .csv"));
    // A list passed in narrows the text to those formats, and with a single one the "или" before
    // the last is gone.
    QCOMPARE(writtenExtensionsText({&xspf()}), QStringLiteral(".xspf"));
    // CSV is written, never read.
    QCOMPARE(readExtensionsText(), QStringLiteral(".pls, .m3u, .m3u8, .xspf"));
    // The save dialog starts on a format other than the loaded PLS.
    QCOMPARE(saveFilters(),
             (QStringList{QStringLiteral("M3U8 (*.m3u8)"), QStringLiteral("XSPF (*.xspf)"),
                          QStringLiteral("CSV, таблица (*.csv)"), QStringLiteral("PLS (*.pls)")}));
}

void TestFormats::manualPages_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("English") << QStringLiteral("korvelin.1.in");
    QTest::newRow("Russian") << QStringLiteral("korvelin.ru.1.in");
}

// --help takes the extensions from the list; the manual pages describe each
// format in words, so a format added without its words fails here.
void TestFormats::manualPages() {
    QFETCH(QString, page);
    QFile file(QStringLiteral(KORVELIN_PACKAGING "/") + page);
    // KORVELIN_PACKAGING comes from the build as a string literal and joins the "/" at compile
    // time.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const Format* format : all()) {
        // The extension must stand alone on a bold line of the page, such as ".B .m3u8". The line
        // end is part of the search, so a longer extension that begins the same way does not pass
        // for a shorter one.
        if (format->writer)
            QVERIFY2(
                text.contains(QStringLiteral(".B .") + format->savedExtension + QLatin1Char('\n')),
                qPrintable(format->name));
    }
}

void TestFormats::readFormat_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    QTest::newRow("pls") << QStringLiteral("a.pls") << QStringLiteral("PLS");
    // Reading accepts .m3u under the format named M3U8, although writtenFormatOf refuses the same
    // extension.
    QTest::newRow("m3u upper case") << QStringLiteral("/x/a.M3U") << QStringLiteral("M3U8");
    QTest::newRow("m3u8") << QStringLiteral("a.m3u8") << QStringLiteral("M3U8");
    QTest::newRow("xspf") << QStringLiteral("a.XsPf") << QStringLiteral("XSPF");
    // A table is written, never read.
    QTest::newRow("csv") << QStringLiteral("a.csv") << QStringLiteral("PLS");
    // Reading has a fallback where writing has none: an extension that is not known is read as
    // PLS.
    QTest::newRow("unknown") << QStringLiteral("a.txt") << QStringLiteral("PLS");
    QTest::newRow("none") << QStringLiteral("/a.m3u/list") << QStringLiteral("PLS");
}

void TestFormats::readFormat() {
    QFETCH(QString, path);
    QFETCH(QString, format);
    QCOMPARE(readFormatOf(path).name, format);
    // The fallback must bring a reader too, so the result can be called whatever the path was.
    QVERIFY(readFormatOf(path).reader);
}

void TestFormats::openFilters() {
    QCOMPARE(pls().openFilter, QStringLiteral("*.pls|*.PLS"));
    // The last filter joins the extensions of the PLS, M3U and XSPF lists; .csv is in none of
    // them.
    QCOMPARE(otherOpenFilters(),
             (QStringList{QStringLiteral("Списки M3U (*.m3u *.m3u8)"),
                          QStringLiteral("Списки XSPF (*.xspf)"),
                          QStringLiteral("Все списки (*.pls *.m3u *.m3u8 *.xspf)")}));
}

void TestFormats::readerHooks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Each sample holds exactly one entry, the count that readerHooks expects.
    QTest::newRow("pls") << QStringLiteral("a.pls") << QByteArray("[playlist]\nFile1=a.mp3\n");
    QTest::newRow("m3u8") << QStringLiteral("a.m3u8") << QByteArray("#EXTM3U\na.mp3\n");
    QTest::newRow("xspf") << QStringLiteral("a.xspf")
                          << QByteArray(
                                 "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
                                 "<trackList><track><location>a.mp3</location></track>"
                                 "</trackList></playlist>");
}

// Each format's reader as the load calls it: progress to the file's size, a
// cancel with no entries and no message, a missing file with a message.
void TestFormats::readerHooks() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(written(path, bytes));
    const Reader reader = readFormatOf(path).reader;

    entries::ReadProgress progress;
    std::atomic<bool> cancel{false};
    entries::EntriesLoad load = reader(path, &cancel, &progress);
    QVERIFY(load.entries);
    QCOMPARE(load.entries->entries.size(), std::size_t{1});
    // Both counters must end at the file's size, or a progress display would stop short of the
    // end.
    QCOMPARE(progress.bytesRead.load(), std::int64_t{bytes.size()});
    QCOMPARE(progress.bytesTotal.load(), std::int64_t{bytes.size()});

    // The flag is set before the call, so the reader has to notice it without help from another
    // thread. The empty error is what tells a cancel from a failed read.
    cancel = true;
    load = reader(path, &cancel, nullptr);
    QVERIFY(!load.entries);
    QCOMPARE(load.error, QString());

    // The missing file keeps the sample's suffix, so this reader is the right one for it. Both
    // optional pointers are null here, and the message must name the file.
    load =
        reader(dir.filePath(QStringLiteral("нет.") + QFileInfo(name).suffix()), nullptr, nullptr);
    QVERIFY(!load.entries);
    QVERIFY(load.error.contains(QStringLiteral("нет.")));
}

void TestFormats::entriesOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The samples carry mistakes on purpose, such as a length that is no number or an #EXTINF
    // without a path, because entriesOnly needs findings that can be dropped.
    const QByteArray m3u = "#EXTINF:x,\nd/a.mp3\n#EXTINF:1,o\n#EXTINF:2,\nb\n";
    const QByteArray track =
        "<track><title></title><duration>n</duration></track>"
        "<track><location>c/d.ogg</location><duration>1500</duration></track>";
    const auto xspf = [](const QByteArray& tracks) {
        return "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>" + tracks +
               "</trackList></playlist>";
    };
    QTest::newRow("pls") << QStringLiteral("a.pls")
                         << QByteArray("[playlist]\nFile1=a.mp3\nLength1=x\nTitle3=t\n");
    QTest::newRow("m3u8") << QStringLiteral("a.m3u8") << m3u;
    QTest::newRow("xspf") << QStringLiteral("a.xspf") << xspf(track);
    // Past 1 MiB the files are read on threads.
    QTest::newRow("m3u8 on threads") << QStringLiteral("a.m3u8") << m3u.repeated(40000);
    // The two tracks take 120 bytes, so 12000 copies make 1440000; the 44-byte M3U sample repeated
    // 40000 times makes 1760000. Both are over 1048576, and shortening a sample can bring its file
    // back under that.
    QTest::newRow("xspf on threads") << QStringLiteral("a.xspf") << xspf(track.repeated(12000));
}

// A format's reading for a save keeps none of what it finds, and reads the
// same entries as its reading for the check.
void TestFormats::entriesOnly() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(written(path, bytes));
    const Format& format = readFormatOf(path);
    // Checked before the call below, since calling an empty hook would crash the test instead of
    // failing it.
    QVERIFY(format.entriesOnly);
    const entries::EntriesLoad kept = format.reader(path, nullptr, nullptr);
    const entries::EntriesLoad dropped = format.entriesOnly(path, nullptr, nullptr);
    QVERIFY(kept.entries && dropped.entries);
    // Without findings in the full reading, the empty list in the other one would prove nothing.
    QVERIFY(!kept.entries->findings.empty());
    QVERIFY(dropped.entries->findings.empty());
    QCOMPARE(testing::entriesText(*dropped.entries),
             testing::entriesTextWithoutFindings(*kept.entries));
    // The number of lines must agree as well, even though the findings that point at lines are
    // gone.
    QCOMPARE(dropped.entries->lines, kept.entries->lines);
}

// The desktop entry declares only what Korvelin opens.
void TestFormats::mimeTypes() {
    // The order counts here. CSV has a MIME type too, as eachFormatIsWhole demands, but it is left
    // out because it is not read.
    QCOMPARE(readMimeTypes(),
             (QStringList{QStringLiteral("audio/x-scpls"), QStringLiteral("audio/x-mpegurl"),
                          QStringLiteral("audio/mpegurl"),
                          QStringLiteral("application/vnd.apple.mpegurl"),
                          QStringLiteral("application/xspf+xml")}));
}

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
