// Tests src/entries/text_pool and the entries' value references: a value's
// bytes read back from where they start alone, whatever their length and
// encoding, and references that would outgrow their place refused.

#include "entries/playlist_entries.h"
#include "entries/text_pool.h"

#include <QTest>

#include <cstdint>
#include <new>
#include <vector>

using namespace korvelin::entries;

class TestTextPool : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void valuesReadBack();
    void windows1251Values();
    void movedPlaces();
    void fileNames_data();
    void fileNames();
};

// Values of every width of length side by side with texts of no length: each
// reads back whole from its start, also after the pool grew and was copied.
void TestTextPool::valuesReadBack() {
    const std::vector<int> sizes{0, 1, 127, 128, 300, 16383, 16384, 70000, 0, 2};
    TextPool pool;
    std::vector<std::pair<TextRef, QByteArray>> values;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // 0x80 and 0xFF among the bytes: a length is never looked for in them.
        QByteArray bytes(sizes[i], '\0');
        for (int j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>(j * 131 + static_cast<int>(i));
        values.emplace_back(pool.addValue(QByteArrayView(bytes)), bytes);
        pool.add(QByteArrayView("\x80\x81"));
    }
    const TextPool copy(pool);
    for (const auto& [ref, bytes] : values) {
        QCOMPARE(pool.value(ref.offset), QByteArrayView(bytes));
        QCOMPARE(pool.utf8(ref), QByteArrayView(bytes));
        QCOMPARE(copy.value(ref.offset), QByteArrayView(bytes));
    }
}

// A Windows-1251 value is kept as UTF-8, its length as long as its longest
// UTF-8 could be: one, two and three bytes a character, and the widths
// around 128.
void TestTextPool::windows1251Values() {
    const QByteArray cyrillic("\xC0\xE1\xE2");  // Абв
    const std::vector<std::pair<QByteArray, QByteArray>> cases{
        {QByteArray(), QByteArray()},
        {QByteArray("a"), QByteArray("a")},
        {cyrillic, QByteArray("Абв")},
        {QByteArray("\xB9"), QByteArray("№")},
        {QByteArray(42, 'x'), QByteArray(42, 'x')},  // at most 126 bytes: one byte of length
        {QByteArray(43, 'x'), QByteArray(43, 'x')},  // up to 129: two
        {QByteArray(43, '\xB9'), QByteArray("№").repeated(43)},
        {cyrillic.repeated(2000), QByteArray("Абв").repeated(2000)},
    };
    TextPool pool;
    std::vector<TextRef> refs;
    for (const auto& [bytes, utf8] : cases)
        refs.push_back(pool.addValueWindows1251(QByteArrayView(bytes)));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QCOMPARE(pool.value(refs[i].offset), QByteArrayView(cases[i].second));
        QCOMPARE(refs[i].size, static_cast<std::uint32_t>(cases[i].second.size()));
    }
}

// A value moved past the highest place a reference holds is refused, not
// wrapped into a list title or a file's name; a list title counts on with
// the tracks.
void TestTextPool::movedPlaces() {
    const EntryValue low({5, 1}, 3);
    QCOMPARE(low.moved(10, 1000).text, std::uint32_t{15});
    QCOMPARE(low.moved(10, 1000).line, std::uint32_t{3});
    QCOMPARE(low.moved(EntryValue::kMaxPlace - 5, 0).text, EntryValue::kMaxPlace);
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, low.moved(EntryValue::kMaxPlace - 4, 0));
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, low.moved(0xFFFFFFFFU, 0));
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, EntryValue(TextRef{EntryValue::kMaxPlace + 1, 1}, 1));
    const EntryValue title({7, PlaylistEntries::kListTitle}, 2);
    QVERIFY(title.inList());
    QCOMPARE(title.moved(EntryValue::kMaxPlace, 3).track(), std::uint32_t{10});
    const EntryValue name = EntryValue::fileNameOf(low.moved(10, 0), 4);
    QVERIFY(!name.inList());
    QCOMPARE(name.moved(1, 0).text & EntryValue::kMaxPlace, std::uint32_t{16});
}

void TestTextPool::fileNames_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("folders") << QByteArray("/m/a/b.mp3") << QByteArray("b.mp3");
    QTest::newRow("backslashes") << QByteArray("C:\\m\\b.mp3") << QByteArray("b.mp3");
    QTest::newRow("no folder") << QByteArray("b.mp3") << QByteArray("b.mp3");
    QTest::newRow("ends in a separator") << QByteArray("/m/a/") << QByteArray("/m/a/");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

// An entry without a title shows its file's name, read from the file value
// it refers to.
void TestTextPool::fileNames() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, name);
    PlaylistEntries entries;
    entries.texts.add(QByteArrayView("before"));
    const EntryValue file(entries.texts.addValue(QByteArrayView(path)), 1);
    const EntryValue title = EntryValue::fileNameOf(file, 1);
    QCOMPARE(entries.utf8(file), QByteArrayView(path));
    QCOMPARE(entries.utf8(title), QByteArrayView(name));
    QCOMPARE(file.emptyFile(), path.isEmpty());
    QCOMPARE(entries.utf8(EntryValue()), QByteArrayView());
}

QTEST_APPLESS_MAIN(TestTextPool)
#include "test_text_pool.moc"
