// Tests src/entries/findings_csv: the findings as CSV.

#include "entries/findings_csv.h"

#include <QTest>

using namespace korvelin::entries;

// Runs findingsCsv over small hand-built CheckResults and compares the bytes it returns. The
// quoting rows each give one detail and check the single data line it yields, while wholeReport
// checks the header, the empty cells and the order of the lines. A detail goes in through
// result.texts.add, and the finding holds what that call returns, so a finding belongs with the
// CheckResult it was built for.
class TestFindingsCsv : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void quoting_data();
    void quoting();
    void wholeReport();
};

void TestFindingsCsv::quoting_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << QStringLiteral("/музыка/a.mp3") << QByteArray("/музыка/a.mp3");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
    // Inner quotes are doubled and the whole field is wrapped in quotes.
    QTest::newRow("quotes") << QStringLiteral("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\rc\nd")
                                 << QByteArray("\"a\r\nb\rc\nd\"");
    QTest::newRow("comma and tab stay bare") << QStringLiteral("a,b\tc") << QByteArray("a,b\tc");
    QTest::newRow("a lone quote") << QStringLiteral("\"") << QByteArray("\"\"\"\"");
    // An unread line from a stranger's file must not run as a formula.
    QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"x\")")
                             << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
    // There is no semicolon, quote or line break here, so the leading minus alone brings both the
    // apostrophe and the quotes.
    QTest::newRow("minus first") << QStringLiteral("-1+2") << QByteArray("\"'-1+2\"");
    QTest::newRow("blanks at the ends") << QStringLiteral(" a ") << QByteArray("\" a \"");
}

void TestFindingsCsv::quoting() {
    QFETCH(QString, detail);
    QFETCH(QByteArray, field);
    CheckResult result;
    result.findings.push_back({12, 3, FindingKind::FileNotFound, result.texts.add(detail)});
    const QByteArray csv = findingsCsv(result);
    // The first CRLF in the output ends the header line, so a CRLF inside the detail cannot be
    // mistaken for it.
    const qsizetype body = csv.indexOf("\r\n") + 2;
    // listTracks is left empty, so the last cell is empty and the line ends in a semicolon.
    QCOMPARE(csv.mid(body), QByteArray("12;3;Файл не найден;") + field + ";\r\n");
}

void TestFindingsCsv::wholeReport() {
    CheckResult result;
    result.findings.push_back({1, 0, FindingKind::NoPlaylistHeader, {}});
    result.findings.push_back({4, 0, FindingKind::EntryCountMismatch,
                               result.texts.add(QStringLiteral("указано 3, найдено 1"))});
    // The list's number last, after a detail that needs quoting too.
    result.findings.push_back(
        {7, 9, FindingKind::FileNotFound, result.texts.add(QStringLiteral("/m/a;b.mp3"))});
    // One number per finding, in the same order. A 0 leaves the cell empty, so only the third line
    // ends in 8.
    result.listTracks = {0, 0, 8};
    QCOMPARE(findingsCsv(result),
             QByteArray("\xEF\xBB\xBF"
                        "Строка;Запись;Что не так;Подробно;№ в списке\r\n"
                        "1;;Нет заголовка [playlist];;\r\n"
                        "4;;Число записей не совпадает;указано 3, найдено 1;\r\n"
                        "7;9;Файл не найден;\"/m/a;b.mp3\";8\r\n"));
    // Without findings the byte order mark and the header are still written.
    QCOMPARE(findingsCsv(CheckResult()),
             QByteArray("\xEF\xBB\xBFСтрока;Запись;Что не так;Подробно;№ в списке\r\n"));
}

QTEST_APPLESS_MAIN(TestFindingsCsv)
#include "test_findings_csv.moc"
