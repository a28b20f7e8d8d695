// Tests src/playlist/utf8_check against Qt's own UTF-8 check.

#include "playlist/utf8_check.h"
#include "playlist_soup.h"

#include <QTest>

#include <iterator>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::testing;

// Holds isValidUtf8 to the verdict of Qt's QByteArrayView::isValidUtf8, and isUtf8Continuation to
// the bytes that Qt's encoder writes. The validity test goes from short sequences placed around
// block boundaries to long generated texts, and stops at the first disagreement, printing the
// bytes in hex. No expected verdicts are written down: Qt's answer is the reference for good and
// bad input alike.
class TestUtf8Check : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void utf8CheckMatchesQt();
    void continuationBytes();
};

void TestUtf8Check::utf8CheckMatchesQt() {
    auto agree = [](const QByteArray& bytes) {
        return isValidUtf8(bytes) == QByteArrayView(bytes).isValidUtf8();
    };
// A macro and not a lambda, because QFAIL returns from the function it stands in and has to leave
// the test slot itself. The local copy evaluates the argument just once.
#define KORVELIN_CHECK_UTF8(bytes)                                                                \
    do {                                                                                          \
        const QByteArray b_ = (bytes);                                                            \
        if (!agree(b_))                                                                           \
            QFAIL(                                                                                \
                qPrintable(QStringLiteral("disagree on ") + QString::fromLatin1(b_.toHex(' ')))); \
    } while (false)
    // Every two-byte sequence, at every place a block boundary can cut it.
    for (const int offset : {0, 30, 31, 32, 62, 63, 64, 95}) {
        // With offset 31 or 63 the pair's first byte is the last of a 32-byte stretch and its
        // second begins the next.
        const QByteArray before(offset, 'a');
        for (int a = 0x80; a < 0x100; ++a) {
            for (int b = 0; b < 0x100; ++b) {
                const char pair[] = {static_cast<char>(a), static_cast<char>(b)};
                // First the pair ends the input, so a lead byte may lack its continuation; then 40
                // more bytes follow it.
                KORVELIN_CHECK_UTF8(before + QByteArray(pair, 2));
                KORVELIN_CHECK_UTF8(before + QByteArray(pair, 2) + QByteArray(40, 'z'));
            }
        }
    }
    // Every three-byte sequence with a lead of three or four bytes, across a boundary.
    for (int a = 0xE0; a < 0x100; ++a) {
        // 0x70 to 0xCF takes in the continuation range 0x80 to 0xBF with values on both sides, and
        // so the narrower limits for the second byte after E0, ED, F0 and F4.
        for (int b = 0x70; b < 0xD0; ++b) {
            for (int c = 0x70; c < 0xD0; ++c) {
                const char bytes[] = {static_cast<char>(a), static_cast<char>(b),
                                      static_cast<char>(c), static_cast<char>(0x80),
                                      static_cast<char>(0xBF)};
                const QByteArray before(30, 'a');
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 3));
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 4));
                // The fifth byte is one continuation too many even after a full four-byte form, so
                // all these texts are malformed, with the error well before the end.
                KORVELIN_CHECK_UTF8(before + QByteArray(bytes, 5) + QByteArray(64, 'z'));
            }
        }
    }
    // Longer text: runs of good and bad sequences.
    PlaylistSoup soup(11);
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
        // The first six pieces are well-formed and the rest are not, so even rounds build valid
        // text only. The 6 must follow the array if pieces are added or moved.
        for (int n = static_cast<int>(soup.below(200)); n > 0; --n)
            text += pieces[soup.below(good ? 6 : std::size(pieces))];
        KORVELIN_CHECK_UTF8(text);
    }
#undef KORVELIN_CHECK_UTF8
}

void TestUtf8Check::continuationBytes() {
    // In the UTF-8 of every character of every length, only the first byte
    // begins it: a cut before any other would split the character.
    for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x800 ? 1 : 0x3F) {
        // Surrogates are not characters and have no UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The explicit length of 1 lets U+0000 through as a character; without it, fromUcs4 would
        // take it for the end of the string.
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (isUtf8Continuation(utf8[i]) != (i > 0))
                QFAIL(qPrintable(QStringLiteral("U+%1, byte %2").arg(quint32(c), 0, 16).arg(i)));
        }
    }
}

QTEST_GUILESS_MAIN(TestUtf8Check)
#include "test_utf8_check.moc"
