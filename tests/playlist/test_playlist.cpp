/*
 * Checks playlist loading from single lines and numbers up to whole files on disk. Fixed examples
 * pin the row layout, labels, statistics and error texts. For the faster paths, a plain QString
 * implementation computes the expected load, and the same bytes must give equal rows, statistics
 * and track names from memory and from a file, in one piece or in chunks on several threads.
 * Random input comes from a seeded generator, so a failing round repeats on the next run. The
 * reference shares the line classifier and the number functions with the loader, so it relies on
 * their own tables of fixed values.
 */
#include "playlist/loaded_playlist.h"
#include "playlist/main_state.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_reader.h"
#include "playlist/pls_line.h"
#include "playlist/shown_number.h"
#include "playlist/utf8_check.h"
#include "playlist/windows1251.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Set when building with AddressSanitizer, which GCC announces with a macro of its own and Clang
// through __has_feature. It makes fileTooLargeForMemory() skip its work.
#define KORVELIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse the call, even
// behind a defined() check on the same line.
#define KORVELIN_ASAN 1
#endif
#endif

using namespace korvelin;

// Lets a LineKind be a column of test data in classify_data(). The macro specialises a Qt
// template, so it has to stand at global scope with the full type name.
Q_DECLARE_METATYPE(korvelin::LineKind)

namespace {

// The length is found by looking for the terminating NUL, so text with a NUL inside must be built
// with an explicit size, as decoding_data() does.
QByteArray utf8(const char* text) {
    return QByteArray(text);
}

// All rows of a load as "text|sub1|sub2..." lines, bold rows marked with '*'.
QStringList dump(const LoadedPlaylist& p) {
    // Sub-items are numbered from 1, with the row text before them. A blank row comes out as an
    // empty string, which is how the expected lists write the row before the entry count.
    QStringList out;
    for (std::size_t i = 0; i < p.rows->rowCount(); ++i) {
        QString line = (p.rows->bold(i) ? QStringLiteral("*") : QString()) + p.rows->text(i);
        for (std::uint32_t s = 1; s <= p.rows->subItemCount(i); ++s)
            line += QLatin1Char('|') + p.rows->subItem(i, s);
        out << line;
    }
    return out;
}

// The load as plain code over QString: decode the whole text, cut it at every
// CR and LF, classify each line and build rows and statistics from it.
struct ReferenceLoad {
    // Holds the same notation that dump() produces, so rows can be compared as strings.
    QStringList rows;
    PlaylistStats stats;
    // Empty when there was no name line; a name line without a value sets it to an empty string
    // instead.
    std::optional<QString> caption;
    // Row index of the last version line, or -1 when the playlist has none.
    std::int64_t visibleRow = -1;
};

// The encoding is decided for the whole text at once: a single invalid sequence anywhere turns
// every byte into Windows-1251, including the ones that were valid UTF-8.
QString decodeReference(const QByteArray& bytes) {
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text = QStringDecoder("windows-1251").decode(bytes);
    // The decoder gives U+FFFD for the unassigned 0x98; the reader its C1 control.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The index serves both sides because each Windows-1251 byte decodes to exactly one QChar.
        if (static_cast<unsigned char>(bytes[i]) == 0x98)
            text[i] = QChar(0x98);
    }
    return text;
}

// Handles the lines strictly in file order with one running state, so it has none of the chunk
// borders that the loader must bridge. Keep it this plain: it is the yardstick for the chunked and
// threaded readings.
ReferenceLoad referenceLoad(const QByteArray& bytes) {
    ReferenceLoad r;
    // Tells "no length yet" from a real minimum or maximum of 0, which the zero-initialised
    // statistics alone could not.
    bool counted = false;
    QString text = decodeReference(bytes);
    // A CR LF pair turns into two line ends here. The extra empty line between them classifies as
    // None and adds nothing, so "a\r\nb" loads like "a\nb".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const ClassifiedLine c = classifyLine(line);
        const QString value = c.value.toString();
        switch (c.kind) {
            case LineKind::None:
                break;
            case LineKind::PlaylistName:
                r.caption = value;
                break;
            case LineKind::Title:
                // Counting comes first, so the first title gets number 1. The number in the key is
                // ignored: Title7= as the first title still shows 1.
                ++r.stats.trackCnt;
                r.rows << shownNumber(r.stats.trackCnt) + QLatin1Char('|') + value;
                break;
            case LineKind::Length: {
                // Text without a leading number reads as 0 and is counted: "Length1=x" brings the
                // minimum down to 0.
                const double seconds = leadingNumber(value);
                const double rounded = std::nearbyint(seconds);
                // Drops -1, infinity and whatever rounds past 32 bits: 2147483647.5 is a tie that
                // rounds to 2147483648 and is out. Minus zero passes, since it compares equal to
                // 0.
                if (seconds >= 0 && rounded <= std::numeric_limits<std::int32_t>::max()) {
                    const auto whole = static_cast<std::int32_t>(rounded);
                    // The unrounded length is compared with the already rounded maximum. Rounding
                    // keeps order, so the result is the same as with rounded values: after 3.5 the
                    // maximum is 4, and 3.9 does not exceed it but would round to 4 anyway.
                    if (!counted || seconds > r.stats.maxLen)
                        r.stats.maxLen = whole;
                    if (!counted || seconds < r.stats.minLen)
                        r.stats.minLen = whole;
                    counted = true;
                    // Rounding happens after every addition, so order matters: 0.5 and then 1
                    // gives 0 and then 1, while 1 and then 0.5 gives 1 and then 2.
                    r.stats.totalLen = static_cast<std::int64_t>(
                        std::nearbyint(static_cast<double>(r.stats.totalLen) + seconds));
                }
                // The cell goes to whatever row was added last, even an entry-count row, and even
                // when the length was not counted. Before the first row the text is dropped,
                // though the statistics above already include it.
                if (!r.rows.isEmpty())
                    r.rows.last() += QLatin1Char('|') + value + QStringLiteral(" сек.");
                break;
            }
            case LineKind::EntryCount:
                // An entry count adds two rows, a blank one and the bold label, so every later row
                // index moves by two.
                r.rows << QString() << QStringLiteral("*Всего треков: |") + value;
                break;
            case LineKind::Version:
                r.rows << QStringLiteral("*Версия списка: |") + value;
                // A later version line replaces an earlier one, so the last one decides.
                r.visibleRow = r.rows.size() - 1;
                break;
        }
    }
    return r;
}

// A failed check inside this helper returns only from the helper, not from the test that called
// it. Callers that loop therefore ask QTest::currentTestFailed() before they go on.
void compareWithReference(const LoadedPlaylist& p, const ReferenceLoad& r) {
    const QStringList rows = dump(p);
    // Comes before the loop because the loop indexes both lists with one counter.
    QCOMPARE(rows.size(), r.rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] != r.rows[i])
            QFAIL(qPrintable(
                QStringLiteral("row %1: %2 instead of %3").arg(i).arg(rows[i], r.rows[i])));
    }
    QCOMPARE(p.stats.trackCnt, r.stats.trackCnt);
    QCOMPARE(p.stats.totalLen, r.stats.totalLen);
    QCOMPARE(p.stats.minLen, r.stats.minLen);
    QCOMPARE(p.stats.maxLen, r.stats.maxLen);
    QCOMPARE(p.caption, r.caption);
    QCOMPARE(p.visibleRow, r.visibleRow);
    // An empty load has -1 as its last row.
    QCOMPARE(p.lastRow, static_cast<std::int64_t>(r.rows.size()) - 1);
    const TrackNames& names = p.rows->tracks();
    QCOMPARE(names.count(), r.stats.trackCnt);
    for (std::int32_t k = 1; k <= names.count(); ++k) {
        // Track numbers start at 1, while row() gives an index counted from 0 into all rows, blank
        // and label rows included.
        const QString& row = rows[static_cast<qsizetype>(names.row(k))];
        // Only the start is compared, because length cells may follow the title in the dumped row.
        QVERIFY(row.startsWith(shownNumber(k) + QLatin1Char('|') + names.title(k)));
    }
}

// Random playlist text: the known keys among other lines, values with Latin,
// Cyrillic, '=', blanks and numbers of every form, lines of every length and
// every kind of line end.
class PlaylistSoup {
  public:
    // The seed fixes the whole sequence. Every draw advances the same state, so adding, removing
    // or reordering a draw changes all text generated after it.
    explicit PlaylistSoup(quint64 seed) : state_(seed) {}

    QByteArray lines(int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            // Full keys stand beside bare prefixes such as "Len" and "Ver", because a line is
            // classified by its first letters. "title1=" and "[playlist]" must be ignored, and the
            // empty key leaves a line made of the value alone.
            static const char* const keys[] = {"Title",
                                               "Title1=",
                                               "Title22=",
                                               "Length1=",
                                               "Length=",
                                               "Len",
                                               "NumberOfEntries=",
                                               "Num",
                                               "Version=",
                                               "Ver",
                                               "PlaylistName=",
                                               "Play",
                                               "File1=D:\\music\\",
                                               "[playlist]",
                                               "title1=",
                                               ""};
            out += keys[below(std::size(keys))];
            // A third of the lines get a number, whatever their key, so titles carry numbers and
            // lengths carry words. Of the others, a quarter may run to 40 parts and the rest to 6.
            if (below(3) == 0)
                out += number();
            else
                out += words(below(4) == 0 ? 40 : 6);
            // LF is listed twice to make it the likeliest end. The last two entries also add a
            // blank line, so the text can hold more lines than were asked for.
            static const char* const ends[] = {"\n", "\n", "\r\n", "\r", "\n\n", "\r\r\n"};
            out += ends[below(std::size(ends))];
        }
        return out;
    }

    // A linear congruential step modulo 2^64, relying on unsigned wraparound. The result comes
    // from the high bits, because the low bits of such a generator repeat after short periods. It
    // lies in 0 to n - 1, so n must not be 0.
    std::uint32_t below(std::size_t n) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((state_ >> 33) % n);
    }

  private:
    QByteArray number() {
        // Several forms sit on a limit: 15 and 16 digits around the short conversion path,
        // 2147483647.5 just past the 32-bit range once rounded, 1e999 past the range of a double.
        // Others stop early, like "12abc", or have blanks inside.
        static const char* const forms[] = {"245",
                                            "-1",
                                            "187.25",
                                            "0.5",
                                            "2.5",
                                            " 1 2",
                                            "1e3",
                                            "1.5E-2",
                                            "+7",
                                            "-0",
                                            ".5",
                                            "5.",
                                            "007",
                                            "12abc",
                                            "123456789012345",
                                            "1234567890123456",
                                            "99.999999",
                                            "3:45",
                                            "1e999",
                                            "",
                                            "4294967296",
                                            "2147483647.5"};
        return forms[below(std::size(forms))];
    }

    QByteArray words(int most) {
        static const char* const parts[] = {
            "Love", " ", "Ночь", "=", "Ёж", "a", "  ", "\t", "Группа крови", "№", "—", "x=y", "Ω"};
        QByteArray out;
        // The added 1 makes the full count reachable, and a draw of 0 gives an empty value.
        for (int n = static_cast<int>(below(static_cast<std::size_t>(most) + 1)); n > 0; --n)
            out += parts[below(std::size(parts))];
        return out;
    }

    quint64 state_;
};

// UTF-8 text as Windows-1251, for the characters that code page has.
QByteArray toWindows1251(const QByteArray& utf8Text) {
    // Characters outside the code page, such as the Ω among the generated words, do not survive.
    // Expected results must therefore be computed from the encoded bytes, as the callers do, and
    // not from the original text.
    return QStringEncoder("windows-1251").encode(QString::fromUtf8(utf8Text));
}

// Three tracks of 180, 200 and 250 seconds, 630 in all. Every line ends in a plain LF, which the
// line-end tests replace to get their variants, and the second title holds an extra '='.
const char kWinamp[] =
    "[playlist]\n"
    "File1=C:\\music\\a.mp3\n"
    "Title1=Artist - Song A\n"
    "Length1=180\n"
    "File2=b.mp3\n"
    "Title2=Second = with equals\n"
    "Length2=200\n"
    "File3=c.mp3\n"
    "Title3=Третий\n"
    "Length3=250\n"
    "NumberOfEntries=3\n"
    "Version=2\n";

}  // namespace

// Qt Test calls each slot as a test of its own, and a slot named with _data fills the table for
// the slot of the same name. The slots share no member data, so each can be run alone.
class TestPlaylist : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void shownNumbers_data();
    void shownNumbers();
    void classify_data();
    void classify();
    void leadingNumber_data();
    void leadingNumber();

    void winampLayout();
    void lineEnds_data();
    void lineEnds();
    void decoding_data();
    void decoding();
    void windows1251MatchesSystemDecoder();
    void piecesGiveTheSameLoad_data();
    void piecesGiveTheSameLoad();
    void statistics_data();
    void statistics();
    void headerFirstEntryCount();
    void lengthsGoToTheRowAddedLast();
    void caption();
    void labels();
    void shownTexts_data();
    void shownTexts();
    void longCellsAreCutForTheList();

    void fileFailures_data();
    void fileFailures();
    void fileReadsBothEncodings();

    // The reader's fast paths against plain references.
    void utf8CheckMatchesQt();
    void shortDecimalsMatchFullConversion();
    void windows1251LongRuns();
    void readerMatchesLineByLineReference();
    void chunksMatchReference_data();
    void chunksMatchReference();
    void sizesAroundTheThreadingThreshold_data();
    void sizesAroundTheThreadingThreshold();
    void largeFilesMatchReference_data();
    void largeFilesMatchReference();
    void totalBeyondExactWholes();
    void fileTooLargeForMemory();
};

// A number that is not negative gets a blank where the minus sign would stand. The smallest int64
// is included because its magnitude does not fit the type, so code that negates it first would
// overflow.
void TestPlaylist::shownNumbers_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64(0) << QStringLiteral(" 0");
    QTest::newRow("positive") << qint64(3600) << QStringLiteral(" 3600");
    QTest::newRow("negative") << qint64(-3) << QStringLiteral("-3");
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min()
                               << QStringLiteral("-9223372036854775808");
}

void TestPlaylist::shownNumbers() {
    QFETCH(qint64, value);
    QFETCH(QString, shown);
    QCOMPARE(shownNumber(value), shown);
}

// Two rules meet in this table. Title and length values start after the first '=', or are the
// whole line if it has none. The other three kinds cut at a fixed position, 13 characters for a
// name, 16 for an entry count and 8 for a version, without looking for '='.
void TestPlaylist::classify_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<QString>("value");
    const auto none = LineKind::None;
    QTest::newRow("title") << "Title1=Song" << LineKind::Title << "Song";
    QTest::newRow("title keeps later equals") << "Title1=a=b=c" << LineKind::Title << "a=b=c";
    QTest::newRow("title without equals") << "Title1" << LineKind::Title << "Title1";
    QTest::newRow("title ends in equals") << "Title1=" << LineKind::Title << "";
    QTest::newRow("title blanks kept") << "Title1 = x " << LineKind::Title << " x ";
    QTest::newRow("other key with prefix")
        << "Titles are here" << LineKind::Title << "Titles are here";
    QTest::newRow("length") << "Length1=123" << LineKind::Length << "123";
    QTest::newRow("length without equals") << "Length" << LineKind::Length << "Length";
    QTest::newRow("playlist name") << "PlaylistName=My list" << LineKind::PlaylistName << "My list";
    // Thirteen characters are skipped: the nine of "Playlist=" and then "abcd", which leaves
    // "efghi".
    QTest::newRow("name cut at position")
        << "Playlist=abcdefghi" << LineKind::PlaylistName << "efghi";
    QTest::newRow("name short") << "Play" << LineKind::PlaylistName << "";
    QTest::newRow("entry count") << "NumberOfEntries=3" << LineKind::EntryCount << "3";
    QTest::newRow("entry count short") << "Num=4" << LineKind::EntryCount << "";
    QTest::newRow("version") << "Version=2" << LineKind::Version << "2";
    // The eight skipped characters are "Version" and the blank, so the '=' becomes part of the
    // value.
    QTest::newRow("version blank before equals") << "Version =2" << LineKind::Version << "=2";
    QTest::newRow("version short") << "Ver" << LineKind::Version << "";
    // The nine Cyrillic letters take two bytes each in UTF-8. Counting bytes would cut among them
    // instead of before the X.
    QTest::newRow("positions count characters")
        << QStringLiteral("Play") + QString(9, QChar(0x401)) + QStringLiteral("X")
        << LineKind::PlaylistName << "X";
    // The emoji and four letters after "Ver" make eight characters but nine UTF-16 units. Counting
    // units would leave "Aok".
    QTest::newRow("surrogate pair is one character")
        << QStringLiteral("Ver") +
               QString(5, QChar(0x41)).replace(0, 1, QStringLiteral("\U0001F600")) +
               QStringLiteral("ok")
        << LineKind::Version << "ok";
    // Keys are matched by case and from the very first character, so neither this line nor the
    // next one is a title.
    QTest::newRow("lower case") << "title1=x" << none << "";
    QTest::newRow("leading blank") << " Title1=x" << none << "";
    QTest::newRow("section") << "[playlist]" << none << "";
    QTest::newRow("file") << "File1=a.mp3" << none << "";
    QTest::newRow("empty") << "" << none << "";
}

void TestPlaylist::classify() {
    QFETCH(QString, line);
    QFETCH(LineKind, kind);
    QFETCH(QString, value);
    const ClassifiedLine c = classifyLine(line);
    QCOMPARE(c.kind, kind);
    QCOMPARE(c.value.toString(), value);
}

// Reading goes as far as the text still forms a decimal number and ignores the rest. Blanks, tabs
// and line feeds are skipped wherever they stand, and text that never starts a number gives 0, not
// an error.
void TestPlaylist::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("digits") << "123" << 123.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letter first") << "abc" << 0.0;
    QTest::newRow("minus one") << "-1" << -1.0;
    QTest::newRow("plus") << "+5" << 5.0;
    QTest::newRow("fraction") << "1.5" << 1.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("blanks inside") << "1 2 3" << 123.0;
    QTest::newRow("tabs and line feeds") << "\t 4\n2" << 42.0;
    QTest::newRow("blank after sign") << "- 7" << -7.0;
    QTest::newRow("minutes and seconds") << "3:45" << 3.0;
    QTest::newRow("comma ends") << "1,5" << 1.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("capital exponent") << "2E2" << 200.0;
    QTest::newRow("signed exponent") << "25e-1" << 2.5;
    QTest::newRow("exponent with blanks") << "1 e 2" << 100.0;
    // An exponent counts only with digits behind it; otherwise the number before it stands alone.
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign only") << "1e+" << 1.0;
    QTest::newRow("exponent alone") << "e5" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("sign alone") << "+" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("hex prefix not read") << "&H10" << 0.0;
    QTest::newRow("D not an exponent") << "1D2" << 1.0;
    QTest::newRow("C hex not read") << "0x10" << 0.0;
    QTest::newRow("digits then text") << "12abc" << 12.0;
    QTest::newRow("other digits") << QStringLiteral("١٢") << 0.0;
    // Too large a value becomes infinity, which the statistics then leave out, while one too small
    // becomes 0 and is counted.
    QTest::newRow("overflow") << "1e999" << inf;
    QTest::newRow("negative overflow") << "-1e999" << -inf;
    QTest::newRow("many digits overflow") << QString(400, QLatin1Char('9')) << inf;
    QTest::newRow("underflow") << "1e-999" << 0.0;
    // Eighteen digits exceed what a double holds exactly. Both sides must pick the nearest one,
    // 123456789012345680, as doubles lie 16 apart there.
    QTest::newRow("long exact integer") << "123456789012345678" << 123456789012345678.0;
}

void TestPlaylist::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    // The qualified name is needed: inside the class the plain name finds this slot, which takes
    // no argument.
    QCOMPARE(korvelin::leadingNumber(text), number);
}

void TestPlaylist::winampLayout() {
    const LoadedPlaylist p = parsePlaylist(kWinamp);
    QCOMPARE(dump(p), (QStringList{
                          QStringLiteral(" 1|Artist - Song A|180 сек."),
                          QStringLiteral(" 2|Second = with equals|200 сек."),
                          QStringLiteral(" 3|Третий|250 сек."),
                          QString(),
                          QStringLiteral("*Всего треков: |3"),
                          QStringLiteral("*Версия списка: |2"),
                      }));
    QCOMPARE(p.stats.trackCnt, 3);
    QCOMPARE(p.stats.totalLen, 630);
    QCOMPARE(p.stats.minLen, 180);
    QCOMPARE(p.stats.maxLen, 250);
    // Rows 0 to 2 are the tracks, 3 is blank, 4 the entry count and 5 the version, which is also
    // the last row.
    QCOMPARE(p.visibleRow, 5);
    QCOMPARE(p.lastRow, 5);
    QVERIFY(!p.caption);
    const TrackNames& names = p.rows->tracks();
    QCOMPARE(names.count(), 3);
    QCOMPARE(names.title(3), QStringLiteral("Третий"));
    // The second track sits in row 1, since rows count from 0 and tracks from 1.
    QCOMPARE(names.row(2), 1u);
}

// Each variant changes only the line ends of the same playlist, so one comparison with the LF form
// covers them all.
void TestPlaylist::lineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << QByteArray(kWinamp);
    QTest::newRow("CR LF") << QByteArray(kWinamp).replace("\n", "\r\n");
    QTest::newRow("CR") << QByteArray(kWinamp).replace("\n", "\r");
    QTest::newRow("no final end") << QByteArray(kWinamp).chopped(1);
    // Only one line ends in a lone CR here, so the kind of end cannot be settled once for the
    // whole file.
    QTest::newRow("mixed") << QByteArray(kWinamp).replace("Length1=180\n", "Length1=180\r");
}

void TestPlaylist::lineEnds() {
    QFETCH(QByteArray, bytes);
    QCOMPARE(dump(parsePlaylist(bytes)), dump(parsePlaylist(kWinamp)));
}

void TestPlaylist::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    // The same two titles stand in both encodings, so the rows show that the reader tells them
    // apart by content alone.
    QTest::newRow("UTF-8 Cyrillic") << utf8("Title1=Привет\nTitle2=Ёж\n")
                                    << QStringList{QStringLiteral("Привет"), QStringLiteral("Ёж")};
    QTest::newRow("Windows-1251 Cyrillic")
        << QByteArray("Title1=\xcf\xf0\xe8\xe2\xe5\xf2\nTitle2=\xa8\xe6\n")
        << QStringList{QStringLiteral("Привет"), QStringLiteral("Ёж")};
    // One byte that is not UTF-8 makes the whole file Windows-1251.
    QTest::newRow("late invalid byte") << QByteArray("Title1=\xd0\x9f\nTitle2=\xb9\n")
                                       << QStringList{QStringLiteral("Рџ"), QStringLiteral("№")};
    // The mark precedes "Title1", so that line no longer begins with the key and is not taken as a
    // title. Only the second title is left, and it becomes track 1.
    QTest::newRow("BOM stays in the first line")
        << QByteArray("\xef\xbb\xbfTitle1=lost\nTitle2=kept\n")
        << QStringList{QStringLiteral("kept")};
    // The size is given because the array would otherwise end at the NUL: 7 bytes of key, three of
    // value and the LF make 11.
    QTest::newRow("NUL inside a title")
        << QByteArray("Title1=a\0b\n", 11) << QStringList{QString::fromUtf8("a\0b", 3)};
}

void TestPlaylist::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    const LoadedPlaylist p = parsePlaylist(bytes);
    QStringList got;
    for (std::int32_t k = 1; k <= p.rows->tracks().count(); ++k)
        got << p.rows->tracks().title(k);
    QCOMPARE(got, titles);
}

void TestPlaylist::windows1251MatchesSystemDecoder() {
    QStringDecoder system("windows-1251");
    // The rest compares with Qt's decoder, so stop here when this Qt build does not offer the code
    // page.
    QVERIFY(system.isValid());
    // An int counts to 256; a char could not hold that end value.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        QByteArray ours;
        appendWindows1251AsUtf8(ours, QByteArrayView(&byte, 1));
        const QString expected = system.decode(QByteArrayView(&byte, 1));
        // The one unassigned byte still gives one character of its own.
        if (b == 0x98)
            QCOMPARE(QString::fromUtf8(ours), QString(QChar(0x98)));
        else
            QCOMPARE(QString::fromUtf8(ours), expected);
    }
}

void TestPlaylist::piecesGiveTheSameLoad_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // The appended title has no line end, so only finish() can complete it, and its Cyrillic
    // letters give the pieces two-byte characters to split.
    const QByteArray text = QByteArray(kWinamp).replace("\n", "\r\n") + "Title4=Ёлка без конца";
    QTest::newRow("UTF-8") << text << int(TextEncoding::Utf8);
    QTest::newRow("Windows-1251") << QByteArray("Title1=\xcf\xf0\xe8\r\nLength1=5\rTitle2=\xe2")
                                  << int(TextEncoding::Windows1251);
}

void TestPlaylist::piecesGiveTheSameLoad() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    const auto enc = static_cast<TextEncoding>(encoding);
    // A PlaylistReader is told its encoding and does not detect it, hence the encoding column. The
    // order is feed as often as needed, finish once, then take the load.
    PlaylistReader whole(enc);
    QVERIFY(whole.feed(bytes));
    QVERIFY(whole.finish());
    const QStringList expected = dump(whole.take());
    // Pieces split lines, CR LF pairs and multi-byte characters.
    for (int piece = 1; piece <= 7; ++piece) {
        PlaylistReader reader(enc);
        for (qsizetype i = 0; i < bytes.size(); i += piece)
            QVERIFY(reader.feed(
                QByteArrayView(bytes).sliced(i, qMin<qsizetype>(piece, bytes.size() - i))));
        QVERIFY(reader.finish());
        QCOMPARE(dump(reader.take()), expected);
    }
}

// The expected numbers are total, minimum and maximum. With no counted length all three are 0, the
// same as for one length of zero.
void TestPlaylist::statistics_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("minLen");
    QTest::addColumn<int>("maxLen");
    QTest::newRow("no lengths") << utf8("Title1=a\nTitle2=b\n") << qint64(0) << 0 << 0;
    QTest::newRow("only long tracks")
        << utf8("Title1=a\nLength1=3000\nTitle2=b\nLength2=1200\n") << qint64(4200) << 1200 << 3000;
    QTest::newRow("minus one is not counted")
        << utf8("Title1=a\nLength1=180\nTitle2=s\nLength2=-1\nTitle3=b\nLength3=200\n")
        << qint64(380) << 180 << 200;
    QTest::newRow("half rounds to even") << utf8("Title1=a\nLength1=2.5\n") << qint64(2) << 2 << 2;
    QTest::newRow("halves in the total")
        << utf8("Title1=a\nLength1=2.5\nTitle2=b\nLength2=3.5\n") << qint64(6) << 2 << 4;
    // Minus zero is not below 0, so it is counted and does not fall under the rule that drops -1.
    QTest::newRow("minus zero counts as zero")
        << utf8("Title1=a\nLength1=-0\n") << qint64(0) << 0 << 0;
    QTest::newRow("out of range not counted")
        << utf8("Title1=a\nLength1=1e999\nTitle2=b\nLength2=3000000000\nTitle3=c\nLength3=7\n")
        << qint64(7) << 7 << 7;
    // Each length just fits 32 bits while their sum, 4294967294, does not, so the total must be
    // kept in a wider type than the extremes.
    QTest::newRow("largest counted length")
        << utf8("Title1=a\nLength1=2147483647\nTitle2=b\nLength2=2147483647\n")
        << qint64(4294967294) << 2147483647 << 2147483647;
    QTest::newRow("total beyond 32 bits") << utf8(
                                                 "Title1=a\nLength1=2000000000\nTitle2=b\nLength2="
                                                 "2000000000\nTitle3=c\nLength3=2000000000\n")
                                          << qint64(6000000000) << 2000000000 << 2000000000;
    // The 40 has no row to be shown in but still counts: 40 + 60 = 100, with 40 as the minimum.
    QTest::newRow("length before any row counts")
        << utf8("Length0=40\nTitle1=a\nLength1=60\n") << qint64(100) << 40 << 60;
}

void TestPlaylist::statistics() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, total);
    QFETCH(int, minLen);
    QFETCH(int, maxLen);
    const PlaylistStats s = parsePlaylist(bytes).stats;
    QCOMPARE(s.totalLen, total);
    QCOMPARE(s.minLen, minLen);
    QCOMPARE(s.maxLen, maxLen);
}

void TestPlaylist::headerFirstEntryCount() {
    // Every title line counts, wherever the entry-count line stands.
    const LoadedPlaylist p = parsePlaylist(
        "[playlist]\nNumberOfEntries=5\nTitle1=a\nLength1=10\nTitle2=b\nLength2=20\nVersion=2\n");
    QCOMPARE(dump(p), (QStringList{QString(), QStringLiteral("*Всего треков: |5"),
                                   QStringLiteral(" 1|a|10 сек."), QStringLiteral(" 2|b|20 сек."),
                                   QStringLiteral("*Версия списка: |2")}));
    // The file claims 5 entries; the count comes from the two title lines.
    QCOMPARE(p.stats.trackCnt, 2);
    // The blank row and the entry-count row come first, so the first track is in row 2.
    QCOMPARE(p.rows->tracks().row(1), 2u);
}

void TestPlaylist::lengthsGoToTheRowAddedLast() {
    const LoadedPlaylist p = parsePlaylist(
        "Length0=1\nTitle1=a\nLength1=10\nLength1=11\nNumberOfEntries=1\nLength9=x\nVersion=2\n");
    // "Length0=1" comes before any row and shows nowhere. Both Length1 lines become cells of the
    // same track, and Length9 lands on the entry-count row, with its text kept although it is no
    // number.
    QCOMPARE(dump(p), (QStringList{QStringLiteral(" 1|a|10 сек.|11 сек."), QString(),
                                   QStringLiteral("*Всего треков: |1|x сек."),
                                   QStringLiteral("*Версия списка: |2")}));
}

void TestPlaylist::caption() {
    QCOMPARE(parsePlaylist("PlaylistName=Мой список\nTitle1=a\n").caption,
             std::optional<QString>(QStringLiteral("Мой список")));
    // A name line with nothing after it still sets the caption, to an empty string; the last check
    // in this test shows the unset case.
    QCOMPARE(parsePlaylist("PlaylistName=\n").caption, std::optional<QString>(QString()));
    QCOMPARE(parsePlaylist("PlaylistName=first\nPlaylistName=last\n").caption,
             std::optional<QString>(QStringLiteral("last")));
    QVERIFY(!parsePlaylist("Title1=a\n").caption);
}

void TestPlaylist::labels() {
    QCOMPARE(trackCountLabel(3), QStringLiteral("Всего треков             :  3"));
    QCOMPARE(totalLengthLabel(630), QStringLiteral("Общая продолжительность  :  630 сек."));
    QCOMPARE(averageLengthLabel(630, 3), QStringLiteral("Средняя продолжительность:  210 сек."));
    // The division drops the fraction towards zero, so -7 / 2 gives -3 and not -4. The minus sign
    // takes the place of the leading blank.
    QCOMPARE(averageLengthLabel(-7, 2), QStringLiteral("Средняя продолжительность: -3 сек."));
    // No tracks gives an average of 0 instead of a division by zero.
    QCOMPARE(averageLengthLabel(100, 0), QStringLiteral("Средняя продолжительность:  0 сек."));
    // The labels are padded so that their colons line up: "Всего треков" has 12 characters and
    // gets 13 blanks. A changed wording needs its padding changed too.
    for (const QString& label : {trackCountLabel(0), totalLengthLabel(0), averageLengthLabel(0, 0)})
        QCOMPARE(label.indexOf(QLatin1Char(':')), 25);
}

void TestPlaylist::shownTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    const QString full(kMaxShownChars, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("Кино") << QStringLiteral("Кино");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("just fits") << full << full;
    // The ellipsis is added on top of the limit, so a cut text is one character longer than the
    // longest uncut one.
    QTest::newRow("one more") << full + QLatin1Char('b') << full + ellipsis;
    // A character outside the BMP across the cut is dropped whole.
    QTest::newRow("surrogate pair at the cut")
        << full.chopped(1) + QStringLiteral("\U0001F3B5") << full.chopped(1) + ellipsis;
}

void TestPlaylist::shownTexts() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText(text), shown);
}

void TestPlaylist::longCellsAreCutForTheList() {
    // Three-byte characters, so the cut falls inside a character's bytes.
    const QString title = QString(kMaxShownChars + 10, QChar(0x2116));
    // Twice the limit plus one digit, long enough for the number itself to be cut before its
    // suffix.
    const QByteArray length = "1" + QByteArray(kMaxShownChars * 2, '0');
    // The track gets a title and two length cells. The entry count then makes rows 1 and 2, which
    // is why its value is read from row 2 below.
    const LoadedPlaylist p = parsePlaylist("Title1=" + title.toUtf8() + "\nLength1=" + length +
                                           "\nLength1=5\nNumberOfEntries=" + length + "\n");
    const PlaylistRows& rows = *p.rows;
    const QString ellipsis(QChar(0x2026));
    QCOMPARE(rows.shownSubItem(0, 1), title.left(kMaxShownChars) + ellipsis);
    // The cut affects only the text for the list; subItem() still returns the whole value.
    QCOMPARE(rows.subItem(0, 1), title);
    // A cut length has no room left for its suffix.
    QCOMPARE(rows.shownSubItem(0, 2), QString::fromLatin1(length.left(kMaxShownChars)) + ellipsis);
    QCOMPARE(rows.subItem(0, 2), QString::fromLatin1(length) + QStringLiteral(" сек."));
    QCOMPARE(rows.shownSubItem(0, 3), QStringLiteral("5 сек."));
    QCOMPARE(rows.shownSubItem(2, 1), QString::fromLatin1(length.left(kMaxShownChars)) + ellipsis);
    // The entry-count row has a single sub-item, and asking for a second one gives an empty
    // string.
    QCOMPARE(rows.shownSubItem(2, 2), QString());
}

void TestPlaylist::fileFailures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/x.pls")
                             << QStringLiteral("файл не найден");
    QTest::newRow("folder") << QDir::tempPath() << QStringLiteral("это папка, а не файл");
    // The device never reaches an end, so a loader that began to read before checking the file
    // type would not return from it.
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QStringLiteral("это не обычный файл");
}

void TestPlaylist::fileFailures() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // A failed load has no playlist and an error text holding both the quoted path and the reason.
    const FileLoad load = readPlaylistFile(path);
    QVERIFY(!load.playlist);
    QVERIFY2(load.error.contains(QStringLiteral("«") + path + QStringLiteral("»")),
             qPrintable(load.error));
    QVERIFY2(load.error.contains(reason), qPrintable(load.error));
}

void TestPlaylist::fileReadsBothEncodings() {
    // Both fixtures must hold the same playlist, one per encoding, because the expected values are
    // shared.
    for (const char* name : {"cyrillic_utf8.pls", "cyrillic_cp1251.pls"}) {
        const FileLoad load =
            readPlaylistFile(QStringLiteral(KORVELIN_FIXTURES "/") + QLatin1String(name));
        // Must precede the checks below, which dereference the playlist; on failure it prints the
        // loader's own message.
        QVERIFY2(load.playlist, qPrintable(load.error));
        QCOMPARE(load.playlist->rows->tracks().title(1), QStringLiteral("Кино - Группа крови"));
        QCOMPARE(load.playlist->stats.trackCnt, 3);
        QCOMPARE(load.playlist->caption, std::optional<QString>(QStringLiteral("Русский рок")));
    }
}

void TestPlaylist::utf8CheckMatchesQt() {
    auto agree = [](const QByteArray& bytes) {
        return isValidUtf8(bytes) == QByteArrayView(bytes).isValidUtf8();
    };
// A macro and not a function, so that QFAIL leaves the test slot itself. The argument is evaluated
// once into b_, since the callers pass expressions that build new arrays.
#define KORVELIN_CHECK_UTF8(bytes)                                                                \
    do {                                                                                          \
        const QByteArray b_ = (bytes);                                                            \
        if (!agree(b_))                                                                           \
            QFAIL(                                                                                \
                qPrintable(QStringLiteral("disagree on ") + QString::fromLatin1(b_.toHex(' ')))); \
    } while (false)
    // Every two-byte sequence, at every place a block boundary can cut it.
    for (const int offset : {0, 30, 31, 32, 62, 63, 64, 95}) {
        const QByteArray before(offset, 'a');
        for (int a = 0x80; a < 0x100; ++a) {
            for (int b = 0; b < 0x100; ++b) {
                const char pair[] = {static_cast<char>(a), static_cast<char>(b)};
                // First the pair is the very end of the input, then 40 ASCII bytes follow. A
                // cut-off sequence has to be noticed in both places.
                KORVELIN_CHECK_UTF8(before + QByteArray(pair, 2));
                KORVELIN_CHECK_UTF8(before + QByteArray(pair, 2) + QByteArray(40, 'z'));
            }
        }
    }
    // Every three-byte sequence with a lead of three or four bytes, across a boundary.
    for (int a = 0xE0; a < 0x100; ++a) {
        // The range runs past both ends of the continuation bytes 0x80 to 0xBF, so just-valid and
        // just-invalid values are both tried.
        for (int b = 0x70; b < 0xD0; ++b) {
            for (int c = 0x70; c < 0xD0; ++c) {
                const char bytes[] = {static_cast<char>(a), static_cast<char>(b),
                                      static_cast<char>(c), static_cast<char>(0x80),
                                      static_cast<char>(0xBF)};
                // Thirty letters put the lead at byte 30, so the sequence crosses byte 32.
                const QByteArray before(30, 'a');
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 3));
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 4));
                // Five bytes always hold at least one too many, so this text is invalid for every
                // lead, and the 64 letters behind it must not make the check forget that.
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 5) + QByteArray(64, 'z'));
            }
        }
    }
    // Longer text: runs of good and bad sequences.
    PlaylistSoup soup(11);
    // The order matters: the first six pieces are valid and even rounds draw from those alone. The
    // others are a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF
    // and two cut-off sequences.
    static const char* const pieces[] = {"a",
                                         "\n",
                                         "\xd0\x9f",
                                         "\xe2\x82\xac",
                                         "\xf0\x9f\x98\x80",
                                         "\xf4\x8f\xbf\xbf",
                                         "\x80",
                                         "\xc0\xaf",
                                         "\xed\xa0\x80",
                                         "\xf4\x90\x80\x80",
                                         "\xe0\x80",
                                         "\xf0"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        const bool good = round % 2 == 0;
        for (int n = static_cast<int>(soup.below(200)); n > 0; --n)
            text += pieces[soup.below(good ? 6 : std::size(pieces))];
        KORVELIN_CHECK_UTF8(text);
    }
#undef KORVELIN_CHECK_UTF8
}

void TestPlaylist::shortDecimalsMatchFullConversion() {
    // Up to 15 digits with or without a fraction take a short way; it must give
    // the double that the full decimal conversion gives.
    PlaylistSoup soup(5);
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        if (soup.below(4) == 0)
            text += soup.below(2) ? '-' : '+';
        // One to 17 digits, so the rounds fall on both sides of the 15-digit limit.
        const int digits = 1 + static_cast<int>(soup.below(17));
        // A draw of 0 or of the full digit count places no point at all, which mixes whole numbers
        // in with the fractions.
        const int point = static_cast<int>(soup.below(static_cast<std::size_t>(digits) + 1));
        for (int i = 0; i < digits; ++i) {
            if (i == point && i > 0)
                text += '.';
            text += static_cast<char>('0' + soup.below(10));
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        const double got = korvelin::leadingNumber(QString::fromStdString(text));
        // Compares bits instead of values, so that "-0" must give minus zero; == would accept
        // either zero. The message prints 17 digits, enough to tell any two doubles apart.
        if (std::memcmp(&expected, &got, sizeof got) != 0)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                 .arg(QString::fromStdString(text))
                                 .arg(got, 0, 'g', 17)
                                 .arg(expected, 0, 'g', 17)));
    }
}

void TestPlaylist::windows1251LongRuns() {
    // Long runs of ASCII go across in blocks; each byte must still be its character.
    QByteArray bytes;
    // Every third byte is from the upper half and the two after it are printable ASCII, so ASCII
    // runs stay short here. At i = 168 the upper byte is the unassigned 0x98.
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i % 3 == 0 ? 0x80 + (i * 7) % 128 : 0x20 + (i * 13) % 95);
    // Adds a run longer than 64 bytes, two upper bytes and a short tail. 0xFF never occurs in
    // UTF-8, so decodeReference() is sure to take its Windows-1251 branch.
    bytes += QByteArray(70, 'q') + "\xff\xc0" + QByteArray(17, 'w');
    QByteArray ours;
    appendWindows1251AsUtf8(ours, bytes);
    QCOMPARE(QString::fromUtf8(ours), decodeReference(bytes));
}

void TestPlaylist::readerMatchesLineByLineReference() {
    PlaylistSoup soup(3);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = soup.lines(1 + static_cast<int>(soup.below(60)));
        // Of four rounds, one is encoded as Windows-1251 and one gets a stray 0xE9 at a random
        // place, which turns otherwise valid UTF-8 into Windows-1251. The other two stay as
        // generated.
        if (round % 4 == 1)
            bytes = toWindows1251(bytes);
        else if (round % 4 == 2)
            bytes.insert(soup.below(static_cast<std::size_t>(bytes.size()) + 1), '\xe9');
        const ReferenceLoad reference = referenceLoad(bytes);
        compareWithReference(parsePlaylist(bytes), reference);
        // The same bytes in chunks of a few bytes on several threads.
        ReadOptions chunks;
        chunks.threads = 2 + static_cast<int>(soup.below(3));
        chunks.chunkBytes = 1 + soup.below(40);
        // Without a lower bound on the size, even an input of a few bytes is split among the
        // threads.
        chunks.minBytes = 0;
        compareWithReference(parsePlaylist(bytes, chunks), reference);
        // The helper cannot end this loop itself. Printing the bytes in hex gives an input that
        // can be replayed without the generator.
        if (QTest::currentTestFailed()) {
            qWarning("input: %s", bytes.toHex().constData());
            return;
        }
    }
}

// Short inputs whose result depends on state carried across chunks. In "half seconds" the total
// runs 0, 1, 4, 6, 9, 10, stays at 10 for the length out of range and ends at 11; adding the
// counted lengths first gives 10.25 and so 10.
void TestPlaylist::chunksMatchReference_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray crlf = QByteArray(kWinamp).replace("\n", "\r\n");
    QTest::newRow("CR LF pairs") << crlf;
    QTest::newRow("CR only and blank lines") << QByteArray(kWinamp).replace("\n", "\r\r");
    QTest::newRow("multi-byte characters")
        << utf8("Title1=Ёж — ночь\nLength1=5\nTitle2=\xf0\x9f\x8e\xb5№Ω\nPlaylistName=Ёлка\n");
    // Each length goes to the track before it, many chunks back.
    QTest::newRow("lengths far from their row")
        << utf8("Title1=a\n") + QByteArray("Length1=7\n").repeated(12) + "Title2=b\nLength2=1\n";
    // The total's rounding depends on the parity of the total before each half.
    QTest::newRow("half seconds") << utf8(
        "Title1=a\nLength1=0.5\nTitle2=b\nLength2=1\nTitle3=c\nLength3=2.5\n"
        "Title4=d\nLength4=1.5\nTitle5=e\nLength5=3\nTitle6=f\nLength6=0.5\n"
        "Title7=g\nLength7=2147483647.5\nTitle8=h\nLength8=1.25\n");
    // "Len=x" has no number and counts as 0, so the minimum is 0. The total goes 40, 42, 42, 102.
    QTest::newRow("lengths before any row")
        << utf8("Length0=40\nLength0=2.5\nLen=x\nTitle1=a\nLength1=60\n");
    QTest::newRow("entry count and version late") << utf8(
        "Title1=a\nTitle2=b\nTitle3=c\nNumberOfEntries=3\nLength9=4\nVersion=2\n"
        "Title4=d\nVersion=3\nPlaylistName=x\nTitle5=e\n");
    QTest::newRow("Windows-1251") << toWindows1251(crlf + "Title4=Ёлка без конца\r\nLength4=2.5");
    // Only the last chunk tells that the file is Windows-1251.
    QTest::newRow("non-UTF-8 byte at the end")
        << utf8("Title1=Ночь\nLength1=3\nTitle2=b\nLength2=4\nTitle3=\xe9");
    // Here most chunks contain neither the start nor the end of a line.
    QTest::newRow("no line end at all") << utf8("Title1=one long line without an end");
}

void TestPlaylist::chunksMatchReference() {
    QFETCH(QByteArray, bytes);
    const ReferenceLoad reference = referenceLoad(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chunks.pls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closed before the loop so that the bytes are in the file when readPlaylistFile() opens it by
    // path.
    f.close();
    // Chunk ends fall at every place of every line, inside CR LF pairs and
    // multi-byte characters among them.
    for (int threads : {2, 5}) {
        // A chunk of 1 byte separates every pair of neighbouring bytes; larger sizes shift the
        // cuts along the lines.
        for (std::int64_t chunk = 1; chunk <= 24; ++chunk) {
            ReadOptions options;
            options.threads = threads;
            options.chunkBytes = chunk;
            options.minBytes = 0;
            compareWithReference(parsePlaylist(bytes, options), reference);
            // The same options go through memory and through the file, since each has its own way
            // of getting at the bytes.
            const FileLoad load = readPlaylistFile(path, options);
            QVERIFY2(load.playlist, qPrintable(load.error));
            compareWithReference(*load.playlist, reference);
            if (QTest::currentTestFailed()) {
                qWarning("threads %d, chunks of %lld bytes", threads,
                         static_cast<long long>(chunk));
                return;
            }
        }
    }
}

void TestPlaylist::sizesAroundTheThreadingThreshold_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("windows1251");
    // The sizes follow the constant, so the test still straddles the threshold if that value
    // changes.
    QTest::newRow("just below") << qsizetype(kParallelMinBytes - 1) << false;
    QTest::newRow("at it") << qsizetype(kParallelMinBytes) << false;
    QTest::newRow("just above, Windows-1251") << qsizetype(kParallelMinBytes + 1) << true;
}

void TestPlaylist::sizesAroundTheThreadingThreshold() {
    // Files as the window reads them, with the reader's own choice of threads.
    QFETCH(qsizetype, size);
    QFETCH(bool, windows1251);
    PlaylistSoup soup(static_cast<quint64>(size));
    QByteArray text;
    QByteArray bytes;
    while (bytes.size() < size) {
        text += soup.lines(100);
        // The whole text is encoded again each time, because the size that counts is that of the
        // encoded bytes, where a Cyrillic letter takes one byte instead of two.
        bytes = windows1251 ? toWindows1251(text) : text;
    }
    // Cut after the last whole line and filled up with ASCII, so the UTF-8
    // file stays UTF-8.
    bytes.truncate(size);
    // Without any LF this is 0 and the whole file would become filler.
    const qsizetype lastEnd = bytes.lastIndexOf('\n') + 1;
    // The filler has exactly the length of what it replaces, so the size stays on the threshold,
    // and it removes any character that truncation cut in half.
    bytes.replace(lastEnd, size - lastEnd, QByteArray(size - lastEnd, 'x'));
    QCOMPARE(bytes.size(), size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("threshold.pls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    // No options are passed, so the default thread count and size threshold apply.
    const FileLoad load = readPlaylistFile(path);
    QVERIFY2(load.playlist, qPrintable(load.error));
    compareWithReference(*load.playlist, referenceLoad(bytes));
}

void TestPlaylist::largeFilesMatchReference_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("UTF-8") << 0;
    QTest::newRow("Windows-1251") << 1;
    // Valid UTF-8 for the first pieces, so the first reader has sized its storage.
    QTest::newRow("invalid byte near the end") << 2;
    // The first chunks hold no row, so the storage sized from them is too small
    // and has to move while later parts are being filled in.
    QTest::newRow("rows only after the first chunks") << 3;
}

void TestPlaylist::largeFilesMatchReference() {
    // Past the size of a read piece and the sample the storage is sized from.
    QFETCH(int, kind);
    PlaylistSoup soup(static_cast<quint64>(17 + kind));
    QByteArray bytes;
    // 300 lines of 2007 bytes give about 600 KB that produce no row.
    if (kind == 3)
        bytes = ("File1=" + QByteArray(2000, 'a') + "\n").repeated(300);
    // At least 5 MiB of text before any conversion; the Windows-1251 kind ends up smaller, as its
    // Cyrillic letters shrink to one byte.
    while (bytes.size() < (5 << 20))
        bytes += soup.lines(1000);
    if (kind == 1)
        bytes = toWindows1251(bytes);
    // The last 1000 bytes hold the proof that the file is not UTF-8, after nearly all of it has
    // passed as valid.
    if (kind == 2)
        bytes.insert(bytes.size() - 1000, '\xe9');
    const ReferenceLoad reference = referenceLoad(bytes);
    compareWithReference(parsePlaylist(bytes), reference);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    const FileLoad load = readPlaylistFile(path);
    QVERIFY2(load.playlist, qPrintable(load.error));
    compareWithReference(*load.playlist, reference);
}

void TestPlaylist::totalBeyondExactWholes() {
    // From 2^53 on a double holds even wholes only, so each odd length added
    // rounds the total: lengths can no longer be summed first and added at once.
    constexpr int kLengths = 4194400;  // times 2147483647 passes 2^53
    // All lengths belong to one track, so this also makes a single row with more than four million
    // cells, from about 75 MB of text.
    QByteArray bytes = "Title1=a\n" + QByteArray("Length=2147483647\n").repeated(kLengths);
    bytes += "Length=0.5\nLength=3\nLength=1.5\nLength=7\n";
    // Follows the same order as the file and rounds after each step, because beyond 2^53 another
    // order may give another total.
    double expected = 0;
    for (int i = 0; i < kLengths; ++i)
        expected = std::nearbyint(expected + 2147483647.0);
    for (const double seconds : {0.5, 3.0, 1.5, 7.0})
        expected = std::nearbyint(expected + seconds);
    QVERIFY(expected > 9007199254740992.0);
    // Several threads have to reproduce the one-by-one result exactly, not merely come close to
    // it.
    for (const int threads : {1, 4}) {
        ReadOptions options;
        options.threads = threads;
        const PlaylistStats stats = parsePlaylist(bytes, options).stats;
        QCOMPARE(stats.totalLen, static_cast<std::int64_t>(expected));
        QCOMPARE(stats.maxLen, 2147483647);
        // 0.5 rounds to 0, so the four short lengths after the long run set the minimum.
        QCOMPARE(stats.minLen, 0);
    }
}

void TestPlaylist::fileTooLargeForMemory() {
#ifdef KORVELIN_ASAN
    QSKIP("the sanitizer's allocator reports a failed allocation instead of failing it");
#else
    // Each four-byte entry-count line makes two rows and a cell: this 32 MB file
    // needs some 400 MB, and the process may grow by 128 MB only.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short_lines.pls"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four bytes times 2^20 make 4 MiB, written eight times. That is 8388608 lines and twice as
    // many rows.
    const QByteArray lines = QByteArray("Num\n").repeated(1 << 20);
    for (int i = 0; i < 8; ++i)
        QVERIFY(file.write(lines) == lines.size());
    file.close();

    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the address space in pages, the same quantity that RLIMIT_AS
    // limits, so the allowance below starts from what the process already uses.
    const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() *
                        static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, which is what lets an
    // ordinary process raise the soft one again.
    tight.rlim_cur = used + (rlim_t{128} << 20);
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    const FileLoad load = readPlaylistFile(path);
    // The limit is put back before the result is checked: a failing check returns at once and
    // would leave all later tests short of memory.
    QCOMPARE(setrlimit(RLIMIT_AS, &saved), 0);

    QVERIFY(!load.playlist);
    QVERIFY2(load.error.contains(QStringLiteral("не хватает памяти")), qPrintable(load.error));
    // A small load right afterwards shows that running out of memory spoiled nothing for the next
    // file.
    QVERIFY(readPlaylistFile(QStringLiteral(KORVELIN_FIXTURES "/cyrillic_utf8.pls")).playlist);
#endif
}

// Runs the slots with a core application only, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPlaylist)
#include "test_playlist.moc"
