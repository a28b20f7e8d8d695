// Files from anywhere, through the real load command: after a good load, a
// file that cannot be read is refused with a message and changes nothing, and
// an odd but readable one loads into a sensible display.

#include "cyrillic_playlist.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"
#include "memory_limit.h"

#include "playlist/playlist_file.h"
#include "state/main_state.h"
#include "stats/label_texts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <sys/stat.h>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::state;
using namespace korvelin::stats;
namespace cyrillic = korvelin::testing::cyrillic;
using korvelin::testing::Window;
using korvelin::testing::writeFile;
using korvelin::toolkit::MsgStyle;

namespace {

// Everything the user sees and the state the reports and the search read.
QStringList snapshot(const Window& w) {
    const MainState& s = w.mf.state();
    QStringList out = w.rows() + w.labels();
    out << w.mf.windowTitle();
    out << QStringLiteral("loaded=%1 total=%2 tracks=%3 min=%4 max=%5 cur=%6")
               .arg(int(s.loaded))
               .arg(s.total_len)
               .arg(s.track_cnt)
               .arg(s.min_len)
               .arg(s.max_len)
               .arg(s.cur_item);
    for (std::int32_t k = 1; k <= s.track_names->count(); ++k)
        out << s.track_names->title(k);
    out << QStringLiteral("find_by_name=%1 find_next=%2")
               .arg(int(w.action("Find_by_name")->isEnabled()))
               .arg(int(w.action("Find_next")->isEnabled()));
    return out;
}

// Random bytes in which no line begins with a key: a line end is always
// followed by a byte of the upper half.
QByteArray garbage(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    bytes[0] = static_cast<char>(bytes[0] | 0x80);
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            bytes[i + 1] = static_cast<char>(bytes[i + 1] | 0x80);
    }
    return bytes;
}

template <std::size_t N>
QByteArray bytesOf(const char (&text)[N]) {
    return QByteArray(text, N - 1);  // NUL bytes included
}

template <std::size_t N>
QString textOf(const char (&text)[N]) {
    return QString::fromUtf8(text, N - 1);
}

QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

}  // namespace

class TestMainWindowHostileFiles : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void refused_data();
    void refused();
    void oddFilesLoad_data();
    void oddFilesLoad();
    void outOfMemory();
};

void TestMainWindowHostileFiles::refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("это не обычный файл (устройство или канал)");
    QTest::newRow("missing") << "missing" << QStringLiteral("файл не найден");
    QTest::newRow("folder") << "folder" << QStringLiteral("это папка, а не файл");
    QTest::newRow("FIFO") << "fifo" << notRegular;
    QTest::newRow("character device") << "device" << notRegular;
    QTest::newRow("link to a device") << "link to device" << notRegular;
    QTest::newRow("link loop") << "link loop"
                               << QStringLiteral("слишком много символических ссылок");
    QTest::newRow("removed after the dialog") << "removed" << QStringLiteral("файл не найден");
    QTest::newRow("larger than the limit")
        << "too large"
        << QStringLiteral("файл больше 1024 МБ, это не похоже на список проигрывания");
}

void TestMainWindowHostileFiles::refused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    w.load(cyrillic::kUtf8File);
    QCOMPARE(w.mf.windowTitle(), cyrillic::kCaption);
    const QStringList before = snapshot(w);
    const auto* namesBefore = w.mf.state().track_names.get();

    QString path = dir.filePath(QStringLiteral("список.pls"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("список.pls")));
    } else if (kind == QLatin1String("fifo")) {
        // Nobody ever writes to it: opening it must not wait for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("link to device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("link loop")) {
        const QString other = dir.filePath(QStringLiteral("other.pls"));
        QVERIFY(QFile::link(other, path));
        QVERIFY(QFile::link(path, other));
    } else if (kind == QLatin1String("removed")) {
        writeFile(dir, QStringLiteral("список.pls"), "Title1=gone\nLength1=1\n");
        w.toolkit.dialog->onShown = [path] { QVERIFY(QFile::remove(path)); };
    } else if (kind == QLatin1String("too large")) {
        // A playlist at its start, then a hole: no disk is used.
        writeFile(dir, QStringLiteral("список.pls"), "Title1=never read\nLength1=1\n");
        QFile file(path);
        QVERIFY(file.resize(kMaxPlaylistFileBytes + 1));
    }

    w.load(path);
    QCOMPARE(w.toolkit.messages.size(), 1);
    const testing::Message& m = w.toolkit.messages.first();
    QCOMPARE(m.style, MsgStyle::Critical);
    QCOMPARE(m.text, QStringLiteral("Не удалось загрузить файл «%1»: %2.").arg(path, reason));
    QCOMPARE(snapshot(w), before);
    QCOMPARE(w.mf.state().track_names.get(), namesBefore);
    QCOMPARE(w.mf.state().file_name, path);
    QCOMPARE(w.toolkit.yields, 1);  // the list was never cleared
}

void TestMainWindowHostileFiles::outOfMemory() {
#ifdef KORVELIN_SANITIZER_ALLOCATOR
    QSKIP("the sanitizer's allocator reports a failed allocation instead of failing it");
#else
    // Each four-byte line makes a row, a finding and its text: some 200 MB
    // for this file, where the process may grow by 128 MB only.
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QStringLiteral("short_lines.pls"), QByteArray("Num\n").repeated(8 << 20));
    Window w;
    w.load(cyrillic::kUtf8File);
    const QStringList before = snapshot(w);
    withAddressSpaceLimit(rlim_t{128} << 20, [&] {
        w.load(path);
        return 0;
    });
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(w.toolkit.messages.first().style, MsgStyle::Critical);
    QCOMPARE(w.toolkit.messages.first().text,
             QStringLiteral("Не хватает памяти, чтобы прочитать файл «%1».").arg(path));
    QCOMPARE(snapshot(w), before);
    // The window goes on.
    w.load(cyrillic::kUtf8File);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QCOMPARE(snapshot(w), before);
#endif
}

void TestMainWindowHostileFiles::oddFilesLoad_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("min_len");
    QTest::addColumn<int>("max_len");
    QTest::addColumn<QString>("caption");

    QTest::newRow("binary garbage")
        << garbage(32 << 10, 1) + "\nTitle1=after the garbage\nLength1=42\n" + garbage(32 << 10, 2)
        << QStringList{QStringLiteral(" 1|after the garbage|42 сек.")} << 1 << qint64(42) << 42
        << 42 << cyrillic::kCaption;
    QTest::newRow("NUL bytes inside lines")
        << bytesOf("\0Title0=hidden\nTitle1=a\0b\nLength1=1\0 2\nPlaylistName=x\0y\n")
        << QStringList{textOf(" 1|a\0b|1\0 2 сек.")} << 1 << qint64(1) << 1 << 1 << textOf("x\0y");
    // One sequence that is not UTF-8 makes the whole file Windows-1251.
    QTest::newRow("invalid UTF-8")
        << QByteArray(
               "PlaylistName=Caf\xe9\nTitle1=\xd0\x9f\xd1\x80\nTitle2=\xc0\xaf\n"
               "Title3=\xed\xa0\x80\n")
        << QStringList{QStringLiteral(" 1|РџСЂ|"), QStringLiteral(" 2|АЇ|"),
                       QStringLiteral(" 3|н\u00a0Ђ|")}
        << 3 << qint64(0) << 0 << 0 << QStringLiteral("Cafй");
    QTest::newRow("UTF-8 cut at the end")
        << QByteArray("Title1=Ёж\nTitle2=\xd0")
        << QStringList{QStringLiteral(" 1|РЃР¶|"), QStringLiteral(" 2|Р|")} << 2 << qint64(0) << 0
        << 0 << cyrillic::kCaption;
    // Every line after the first begins with the NUL half of a character.
    QTest::newRow("UTF-16 with its byte-order mark")
        << utf16le(QStringLiteral("[playlist]\r\nPlaylistName=Список\r\nTitle1=Кино\r\n"
                                  "Length1=285\r\nNumberOfEntries=1\r\nVersion=2\r\n"))
        << QStringList{} << 0 << qint64(0) << 0 << 0 << cyrillic::kCaption;

    // Larger than the reader's 4 MiB pieces, so the line spans many of them. The
    // list shows as much of a long text as it has room for, and an ellipsis.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("a 64 MB line") << "Title1=" + QByteArray(64 << 20, 'x') + "\r\nLength1=7"
                                  << QStringList{QStringLiteral(" 1|") +
                                                 QString(kMaxShownChars, QLatin1Char('x')) +
                                                 ellipsis + QStringLiteral("|7 сек.")}
                                  << 1 << qint64(7) << 7 << 7 << cyrillic::kCaption;
    QTest::newRow("ten million '='") << QByteArray(10'000'000, '=') << QStringList{} << 0
                                     << qint64(0) << 0 << 0 << cyrillic::kCaption;
    const QString millionChars(1'000'000, QChar(0x44F));  // 'я', two bytes each
    QTest::newRow("a title of a million characters")
        << "Title1=" + millionChars.toUtf8() + "\nLength1=1\n"
        << QStringList{QStringLiteral(" 1|") + millionChars.left(kMaxShownChars) + ellipsis +
                       QStringLiteral("|1 сек.")}
        << 1 << qint64(1) << 1 << 1 << cyrillic::kCaption;
    QTest::newRow("a name of a million characters")
        << "PlaylistName=" + millionChars.toUtf8() << QStringList{} << 0 << qint64(0) << 0 << 0
        << millionChars.left(kMaxShownChars) + ellipsis;

    // Each odd length beside a plain 5 s track: whether it counts shows in the minimum.
    const struct {
        const char* value;
        bool counted;
        int seconds;
    } lengths[] = {{"1e999", false, 0}, {"-0", true, 0}, {".", true, 0},  {"+", true, 0},
                   {"e5", true, 0},     {"1e", true, 1}, {"   ", true, 0}};
    for (const auto& l : lengths) {
        const QString value = QString::fromLatin1(l.value);
        QTest::addRow("length \"%s\"", l.value)
            << "Title1=odd\nLength1=" + QByteArray(l.value) + "\nTitle2=plain\nLength2=5\n"
            << QStringList{QStringLiteral(" 1|odd|") + value + QStringLiteral(" сек."),
                           QStringLiteral(" 2|plain|5 сек.")}
            << 2 << qint64(5 + l.seconds) << (l.counted ? l.seconds : 5) << 5 << cyrillic::kCaption;
    }
}

void TestMainWindowHostileFiles::oddFilesLoad() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, tracks);
    QFETCH(qint64, total);
    QFETCH(int, min_len);
    QFETCH(int, max_len);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    Window w;
    w.mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.mf));
    w.load(cyrillic::kUtf8File);
    w.load(writeFile(dir, QStringLiteral("odd.pls"), bytes));

    QVERIFY2(w.toolkit.messages.isEmpty(), qPrintable(w.toolkit.messages.value(0).text));
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.labels(), (QStringList{trackCountLabel(tracks), totalLengthLabel(total),
                                      averageLengthLabel(total, tracks)}));
    QCOMPARE(w.mf.windowTitle(), caption);
    const MainState& s = w.mf.state();
    QVERIFY(s.loaded);
    QCOMPARE(s.track_cnt, tracks);
    QCOMPARE(s.total_len, total);
    QCOMPARE(s.min_len, min_len);
    QCOMPARE(s.max_len, max_len);
    QVERIFY(w.action("Find_by_name")->isEnabled());
    // The search has the whole titles, whatever the list shows of them.
    for (std::int32_t k = 1; k <= s.track_names->count(); ++k) {
        const QString title = s.track_names->title(k);
        const int row = static_cast<int>(s.track_names->row(k));
        const QString shown = w.list()->model()->index(row, 1).data().toString();
        if (shown.endsWith(QChar(0x2026)))
            QVERIFY(title.size() > kMaxShownChars && title.startsWith(shown.chopped(1)));
        else
            QCOMPARE(title, shown);
    }
    // The rows paint, however long their texts.
    QVERIFY(!w.mf.grab().isNull());
}

KORVELIN_GUI_TEST_MAIN(TestMainWindowHostileFiles)
#include "test_main_window_hostile_files.moc"
