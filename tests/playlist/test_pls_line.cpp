// Tests src/playlist/pls_line and the rules in pls_line_rules.h: line kinds, leading numbers.

#include "playlist/pls_line.h"
#include "playlist_soup.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Checks how a playlist line is sorted into a LineKind with its value, and how a number is read
// off the front of a text. Line kinds and everyday numbers are held to results written out in
// tables. Harder numbers are held to std::strtod, bit for bit, first over picked edge cases and
// then over generated decimals. LineKind is declared to Qt's meta-type system because it travels
// through a column of a test table.
Q_DECLARE_METATYPE(korvelin::playlist::LineKind)

class TestPlsLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs these slots by name: classify runs once for each row that classify_data adds,
    // so the two must be renamed together. The last slot has no table and runs once.
    void classify_data();
    void classify();
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberBitForBit_data();
    void leadingNumberBitForBit();
    void shortDecimalsMatchFullConversion();
};

// The rows show two ways to get the value. Title and length lines give what follows the first
// equals sign, or the whole line if there is none. Playlist name, entry count and version lines
// are cut at a fixed position whatever stands there, and a line shorter than that gives an empty
// value. Case and leading blanks count when the kind is chosen.
void TestPlsLine::classify_data() {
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
    // The cut falls after 13 characters, the length of "PlaylistName=". "Playlist=" fills only 9
    // of them, so "abcd" is lost as well and "efghi" remains.
    QTest::newRow("name cut at position")
        << "Playlist=abcdefghi" << LineKind::PlaylistName << "efghi";
    QTest::newRow("name short") << "Play" << LineKind::PlaylistName << "";
    QTest::newRow("entry count") << "NumberOfEntries=3" << LineKind::EntryCount << "3";
    QTest::newRow("entry count short") << "Num=4" << LineKind::EntryCount << "";
    QTest::newRow("version") << "Version=2" << LineKind::Version << "2";
    // The cut falls after 8 characters, the length of "Version=". Here the blank is the eighth, so
    // the equals sign ends up in the value.
    QTest::newRow("version blank before equals") << "Version =2" << LineKind::Version << "=2";
    QTest::newRow("version short") << "Ver" << LineKind::Version << "";
    // 4 letters and 9 Cyrillic ones make the 13 characters before the cut; counted in UTF-8 bytes
    // it would come too early.
    QTest::newRow("positions count characters")
        << QStringLiteral("Play") + QString(9, QChar(0x401)) + QStringLiteral("X")
        << LineKind::PlaylistName << "X";
    // "Ver", the emoji and four letters A are 8 characters but 9 UTF-16 units. A cut by units
    // would leave "Aok".
    QTest::newRow("surrogate pair is one character")
        << QStringLiteral("Ver") +
               QString(5, QChar(0x41)).replace(0, 1, QStringLiteral("\U0001F600")) +
               QStringLiteral("ok")
        << LineKind::Version << "ok";
    QTest::newRow("lower case") << "title1=x" << none << "";
    QTest::newRow("leading blank") << " Title1=x" << none << "";
    QTest::newRow("section") << "[playlist]" << none << "";
    QTest::newRow("file") << "File1=a.mp3" << none << "";
    QTest::newRow("empty") << "" << none << "";
}

void TestPlsLine::classify() {
    QFETCH(QString, line);
    QFETCH(LineKind, kind);
    QFETCH(QString, value);
    const ClassifiedLine c = classifyLine(line);
    QCOMPARE(c.kind, kind);
    QCOMPARE(c.value.toString(), value);
}

// Reading drops blanks, tabs and line feeds wherever they stand and stops at the first character
// that cannot continue the number. Without any digit before that point the result is 0. An
// exponent counts only if digits follow it, so "1e+" is 1.
void TestPlsLine::leadingNumber_data() {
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
    QTest::newRow("overflow") << "1e999" << inf;
    QTest::newRow("negative overflow") << "-1e999" << -inf;
    QTest::newRow("many digits overflow") << QString(400, QLatin1Char('9')) << inf;
    QTest::newRow("underflow") << "1e-999" << 0.0;
    // A double cannot hold all 18 digits; the literal on the right is rounded to the same nearest
    // double.
    QTest::newRow("long exact integer") << "123456789012345678" << 123456789012345678.0;
}

void TestPlsLine::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    // The full name is needed: inside this class a plain leadingNumber finds the slot itself,
    // which takes no arguments.
    QCOMPARE(korvelin::playlist::leadingNumber(text), number);
}

void TestPlsLine::leadingNumberBitForBit_data() {
    // Numbers off the short way, where the digits, the exponent and the
    // saturation each decide the result; QCOMPARE's fuzzy double comparison
    // would not tell -0 from 0 or a subnormal from 0.
    QTest::addColumn<QString>("text");
    QTest::newRow("sixteen digits") << "1234567890123456";
    // 15 digits once the blanks are gone, against 16 in the next row: blanks must not count
    // towards the limit of the short way.
    QTest::newRow("fifteen digits with blanks") << "12345 67890 12345";
    QTest::newRow("sixteen digits with a blank") << "123456789012345 6";
    QTest::newRow("blanks through the exponent") << "1 . 5 e - 3";
    QTest::newRow("point before exponent") << "5.e2";
    QTest::newRow("point first, then exponent") << ".5e1";
    QTest::newRow("exponent minus only") << "2e-";
    QTest::newRow("zeros before 19 digits")
        << QString(20, QLatin1Char('0')) + QStringLiteral("1234567890123456789.5");
    // 20e307 is 2e308, above the largest double of about 1.798e308, so this is infinity; 17e307 in
    // the next row is still finite. Leading zeros must not count as digits of size.
    QTest::newRow("zeros before an overflow") << "00020e307";
    QTest::newRow("zeros before the largest") << "00017e307";
    // The fraction takes four places off the exponent: 0.0002e312 is 2e308 and overflows, while
    // 0.0001e312 is 1e308 and fits.
    QTest::newRow("fraction that overflows") << "0.0002e312";
    QTest::newRow("fraction below overflow") << "0.0001e312";
    QTest::newRow("negative fraction overflow") << "-0.0002e312";
    // This is 1e-325, less than half the smallest subnormal of about 4.9e-324, so it rounds to 0.
    QTest::newRow("zeros before an underflow") << "0.001e-322";
    QTest::newRow("subnormal") << "1e-320";
    QTest::newRow("negative underflow") << "-1e-999";
    QTest::newRow("exponent beyond any integer") << "1e99999999999999999999";
    QTest::newRow("negative exponent beyond any integer") << "1e-99999999999999999999";
    // In this row and the next, digits and exponent nearly cancel out: about 1e400 times 1e-500
    // gives 1e-100, and 1e-401 times 1e400 gives 0.1. Saturating on either part alone would give 0
    // or infinity.
    QTest::newRow("many digits, small exponent")
        << QString(400, QLatin1Char('9')) + QStringLiteral("e-500");
    QTest::newRow("many zeros, then a digit")
        << QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1e400");
    // 1e-701 times 1e350 is 1e-351, which is 0. The next row is its mirror: about 1e700 times
    // 1e-350 is 1e350, which is infinity.
    QTest::newRow("zeros outweigh the exponent")
        << QStringLiteral("0.") + QString(700, QLatin1Char('0')) + QStringLiteral("1e350");
    QTest::newRow("digits outweigh the exponent")
        << QString(700, QLatin1Char('9')) + QStringLiteral("e-350");
    QTest::newRow("many digits, all zero")
        << QString(400, QLatin1Char('0')) + QStringLiteral("e999");
}

void TestPlsLine::leadingNumberBitForBit() {
    QFETCH(QString, text);
    std::string plain = text.toStdString();
    // strtod stops at a blank inside a number, so blanks come out first. Only the space character
    // is removed, so a row with tabs or line feeds would need more here.
    plain.erase(std::remove(plain.begin(), plain.end(), ' '), plain.end());
    const double expected = std::strtod(plain.c_str(), nullptr);
    const double got = korvelin::playlist::leadingNumber(text);
    // 17 significant digits are enough to tell any two doubles apart, so the message shows even a
    // difference in the last bit.
    if (std::memcmp(&expected, &got, sizeof got) != 0)
        QFAIL(qPrintable(
            QStringLiteral("%1 instead of %2").arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestPlsLine::shortDecimalsMatchFullConversion() {
    // Up to 15 digits with or without a fraction take a short way; it must give
    // the double that the full decimal conversion gives.
    PlaylistSoup soup(5);
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        if (soup.below(4) == 0)
            text += soup.below(2) ? '-' : '+';
        // 1 to 17 digits, so that some texts go past the 15 of the short way.
        const int digits = 1 + static_cast<int>(soup.below(17));
        // With 3 digits, point 1 gives "d.dd" and point 2 "dd.d"; points 0 and 3 write no point at
        // all, which keeps whole numbers in the mix.
        const int point = static_cast<int>(soup.below(static_cast<std::size_t>(digits) + 1));
        for (int i = 0; i < digits; ++i) {
            if (i == point && i > 0)
                text += '.';
            text += static_cast<char>('0' + soup.below(10));
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        const double got = korvelin::playlist::leadingNumber(QString::fromStdString(text));
        if (std::memcmp(&expected, &got, sizeof got) != 0)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                 .arg(QString::fromStdString(text))
                                 .arg(got, 0, 'g', 17)
                                 .arg(expected, 0, 'g', 17)));
    }
}

// The test needs no GUI application. The .moc include below has to stay, since a Q_OBJECT class
// defined in a .cpp file needs its generated code there.
QTEST_GUILESS_MAIN(TestPlsLine)
#include "test_pls_line.moc"
