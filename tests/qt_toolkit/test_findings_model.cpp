// The findings' model on its own: its cells, its sorting by each column with
// ties in line order, a selection that follows the sort, and copied rows.

#include "gui_test_main.h"

#include "playlist/playlist_data.h"
#include "qt_toolkit/findings_model.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

using namespace korvelin;
using korvelin::entries::FindingKind;
using korvelin::qt_toolkit::FindingsModel;

using Order = QList<int>;

namespace {

// Six findings, two on one line, two of no entry, one detail with a tab. The
// list numbers entry 1 as its track 2 and entry 3 as 3, and shows entry 2 in
// no row.
std::shared_ptr<const entries::CheckResult> sample() {
    auto result = std::make_shared<entries::CheckResult>();
    const auto add = [&](std::int64_t line, std::int64_t entry, FindingKind kind,
                         const QString& detail, std::int32_t listTrack) {
        result->findings.push_back({line, entry, kind, result->texts.add(detail)});
        result->listTracks.push_back(listTrack);
    };
    add(2, 1, FindingKind::FileNotFound, QStringLiteral("/m/b.mp3"), 2);
    add(5, 2, FindingKind::LengthNotNumber, QStringLiteral("12a"), 0);
    add(5, 2, FindingKind::KeyInOtherCase, QStringLiteral("length2"), 0);
    add(7, 0, FindingKind::UnrecognisedLine, QStringLiteral("x\ty"), 0);
    add(9, 3, FindingKind::FileNotFound, QStringLiteral("/m/a.mp3"), 3);
    add(12, 0, FindingKind::EntryCountMismatch, QStringLiteral("указано 4, найдено 3"), 0);
    return result;
}

// Which of the sample's findings each row shows.
Order shownOrder(const FindingsModel& model) {
    const auto& all = model.result()->findings;
    Order order;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (&model.finding(row) == &all[i])
                order << static_cast<int>(i);
        }
    }
    return order;
}

}  // namespace

class TestFindingsModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cells();
    void sort_data();
    void sort();
    void selectionFollowsTheSort();
    void rowsText();
    void consistent();
};

void TestFindingsModel::cells() {
    FindingsModel model;
    QCOMPARE(model.rowCount(), 0);
    model.setResult(sample());
    QCOMPARE(model.columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{QStringLiteral("Строка"), QStringLiteral("Запись"),
                                   QStringLiteral("Что не так"), QStringLiteral("Подробно"),
                                   QStringLiteral("№ в списке")}));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    const auto cells = [&](int row) {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.index(row, c).data().toString();
        return out.join(QLatin1Char('|'));
    };
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(cells(0), QStringLiteral("2|1|Файл не найден|/m/b.mp3|2"));
    // An entry the list shows in no row leaves its number there empty.
    QCOMPARE(cells(1), QStringLiteral("5|2|Длительность не число|12a|"));
    // A line of no entry leaves both numbers empty.
    QCOMPARE(cells(5), QStringLiteral("12||Число записей не совпадает|указано 4, найдено 3|"));
    for (int column : {0, 1, 4})
        QCOMPARE(model.index(0, column).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model.index(0, 2).data(Qt::TextAlignmentRole).isValid());
    QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("/m/b.mp3"));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    // A detail longer than a cell shows is cut as the list cuts its texts.
    auto longResult = std::make_shared<entries::CheckResult>();
    const QString path = QStringLiteral("/") + QString(100000, QLatin1Char('p'));
    longResult->findings.push_back({1, 1, FindingKind::FileNotFound, longResult->texts.add(path)});
    model.setResult(longResult);
    QCOMPARE(model.index(0, 3).data().toString(), playlist::shownText(path));
    QCOMPARE(model.index(0, 3).data().toString().size(), playlist::kMaxShownChars + 1);

    model.setResult(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestFindingsModel::sort_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<Order>("shown");
    QTest::newRow("line up") << 0 << Qt::AscendingOrder << Order{0, 1, 2, 3, 4, 5};
    // Two findings of one line stay in the order the check gave them.
    QTest::newRow("line down") << 0 << Qt::DescendingOrder << Order{5, 4, 3, 1, 2, 0};
    QTest::newRow("entry up") << 1 << Qt::AscendingOrder << Order{3, 5, 0, 1, 2, 4};
    QTest::newRow("entry down") << 1 << Qt::DescendingOrder << Order{4, 1, 2, 0, 3, 5};
    // Alphabetically by the shown text, not by the order of the kinds.
    QTest::newRow("what up") << 2 << Qt::AscendingOrder << Order{1, 2, 3, 0, 4, 5};
    QTest::newRow("what down") << 2 << Qt::DescendingOrder << Order{5, 0, 4, 3, 2, 1};
    QTest::newRow("detail up") << 3 << Qt::AscendingOrder << Order{4, 0, 1, 2, 3, 5};
    QTest::newRow("detail down") << 3 << Qt::DescendingOrder << Order{5, 3, 2, 1, 0, 4};
    // Findings of no row first, in line order.
    QTest::newRow("list up") << 4 << Qt::AscendingOrder << Order{1, 2, 3, 5, 0, 4};
    QTest::newRow("list down") << 4 << Qt::DescendingOrder << Order{4, 0, 1, 2, 3, 5};
}

void TestFindingsModel::sort() {
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(Order, shown);
    FindingsModel model;
    model.setResult(sample());
    model.sort(3, Qt::DescendingOrder);  // an earlier sort leaves no trace
    model.sort(column, order);
    QCOMPARE(shownOrder(model), shown);
    // A new result comes in line order.
    model.setResult(sample());
    QCOMPARE(shownOrder(model), (Order{0, 1, 2, 3, 4, 5}));
}

void TestFindingsModel::selectionFollowsTheSort() {
    FindingsModel model;
    model.setResult(sample());
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(4, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    model.sort(3, Qt::AscendingOrder);
    QCOMPARE(selection.currentIndex().row(), 0);
    const QModelIndexList rows = selection.selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(&model.finding(rows.first().row()), &model.result()->findings[4]);
}

void TestFindingsModel::rowsText() {
    FindingsModel model;
    model.setResult(sample());
    model.sort(0, Qt::DescendingOrder);
    // In the order shown, each row once, the whole detail with its tab a blank.
    QCOMPARE(model.rowsText({5, 2, 2, 0, 6, -1}),
             QStringLiteral("12\t\tЧисло записей не совпадает\tуказано 4, найдено 3\t\n"
                            "7\t\tСтрока не распознана\tx y\t\n"
                            "2\t1\tФайл не найден\t/m/b.mp3\t2"));
    QCOMPARE(model.rowsText({}), QString());
    model.setResult(nullptr);
    QCOMPARE(model.rowsText({0}), QString());
}

void TestFindingsModel::consistent() {
    FindingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setResult(sample());
    for (int column = 0; column < FindingsModel::ColumnCount; ++column) {
        model.sort(column, Qt::DescendingOrder);
        model.sort(column, Qt::AscendingOrder);
    }
    model.sort(7);  // no such column: nothing changes
    QCOMPARE(shownOrder(model), (Order{1, 2, 3, 5, 0, 4}));
    model.setResult(nullptr);
    model.sort(0);
    model.setResult(std::make_shared<entries::CheckResult>());
}

KORVELIN_GUI_TEST_MAIN(TestFindingsModel)
#include "test_findings_model.moc"
