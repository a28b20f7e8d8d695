// The list's model on its own: consistent for Qt's views over any sequence of
// loads, and what it alone decides about a cell (its text and tip, its font,
// its colour, whether it was cut, its mark) and about a copied row.

#include "gui_test_main.h"

#include "playlist/loaded_playlist.h"
#include "playlist/playlist_reader.h"
#include "qt_toolkit/playlist_model.h"
#include "qt_toolkit/qt_list_view.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using namespace korvelin;
using namespace korvelin::playlist;
using korvelin::qt_toolkit::PlaylistModel;
using korvelin::qt_toolkit::QtListView;

namespace {

const QByteArray kSmall =
    "[playlist]\nTitle1=one\nLength1=60\nTitle2=two\nLength2=-1\nNumberOfEntries=2\n";

std::shared_ptr<const PlaylistRows> rowsOf(const QByteArray& bytes) {
    return parsePlaylist(bytes).rows;
}

// A model with the window's three columns.
void addColumns(PlaylistModel& model) {
    model.addColumn(QStringLiteral("№"), QStringLiteral("tracknum"));
    model.addColumn(QStringLiteral("Имя трека"), QStringLiteral("trackname"));
    model.addColumn(QStringLiteral("Длительность"), QStringLiteral("tracklen"));
}

// Texts split at each '|'.
QStringList fields(const char* texts) {
    return QString::fromUtf8(texts).split(QLatin1Char('|'));
}

QColor foreground(const PlaylistModel& model, int row, int column) {
    return model.index(row, column).data(Qt::ForegroundRole).value<QColor>();
}

}  // namespace

class TestPlaylistModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void consistentAcrossLoads_data();
    void consistentAcrossLoads();
    void cells();
    void columnsByKey_data();
    void columnsByKey();
    void unknownKeyAddsNoColumn();
    void cutTexts();
    void colors();
    void rowText_data();
    void rowText();
    void marks();
};

void TestPlaylistModel::consistentAcrossLoads_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("small, then small") << kSmall << QByteArray("Title1=a\nTitle2=b\nTitle3=c\n");
    QTest::newRow("small, then empty") << kSmall << QByteArray();
    QTest::newRow("empty, then small") << QByteArray() << kSmall;
    QTest::newRow("empty, then empty") << QByteArray() << QByteArray();
}

void TestPlaylistModel::consistentAcrossLoads() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    PlaylistModel model;
    // Any inconsistency the tester sees ends the test at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A proxy keeps its own map of the rows: it agrees only if every change was announced.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    const auto announced = [&] {
        return proxy.rowCount() == model.rowCount() && proxy.columnCount() == model.columnCount();
    };
    QVERIFY(announced());
    addColumns(model);
    QVERIFY(announced());
    model.setTextColor({0, 0, 128});
    model.setRows(rowsOf(first));
    QVERIFY(announced());
    const int firstRows = model.rowCount();
    model.setCellColor(0, 1, {255, 0, 0});
    model.setTextColor({0, 0, 128});
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(announced());
    model.setCellColor(0, 1, {255, 0, 0});  // no row to colour
    model.setRows(rowsOf(second));
    QVERIFY(announced());
    model.setRows(rowsOf(first));  // a second add replaces the rows
    QCOMPARE(model.rowCount(), firstRows);
    QCOMPARE(model.columnCount(), 3);
    QVERIFY(announced());
    model.clear();
    QVERIFY(announced());
}

void TestPlaylistModel::cells() {
    PlaylistModel model;
    addColumns(model);
    QFont bold;
    bold.setBold(true);
    model.setBoldFont(bold);
    model.setRows(rowsOf(kSmall));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Имя трека"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    QCOMPARE(model.columnKey(2), QStringLiteral("tracklen"));

    const QList<QStringList> shown{
        {QStringLiteral(" 1"), QStringLiteral("one"), QStringLiteral("60 сек.")},
        {QStringLiteral(" 2"), QStringLiteral("two"), QStringLiteral("-1 сек.")},
        {QString(), QString(), QString()},
        {QStringLiteral("Всего треков: "), QStringLiteral("2"), QString()},
    };
    QCOMPARE(model.rowCount(), shown.size());
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            QCOMPARE(i.data().toString(), shown[r][c]);
            // The tip is the whole shown text; the view decides when to offer it.
            QCOMPARE(i.data(Qt::ToolTipRole).toString(), shown[r][c]);
            QCOMPARE(model.flags(i), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            QVERIFY(!model.isCut(i));
        }
        // Only the summary rows' first cells are bold.
        const bool boldRow = r == 3;
        QCOMPARE(model.index(r, 0).data(Qt::FontRole).isValid(), boldRow);
        if (boldRow)
            QVERIFY(model.index(r, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model.index(r, 1).data(Qt::FontRole).isValid());
    }
}

void TestPlaylistModel::columnsByKey_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("shown");  // row 0, column by column
    QTest::addColumn<QString>("line");       // row 0 copied
    QTest::newRow("as designed") << fields("tracknum|trackname|tracklen")
                                 << fields(" 1|one|60 сек.") << QStringLiteral(" 1\tone\t60 сек.");
    // A fourth column shows what its key names, never the row's next stored cell.
    QTest::newRow("a fourth column by a known key")
        << fields("tracknum|trackname|tracklen|tracklen") << fields(" 1|one|60 сек.|60 сек.")
        << QStringLiteral(" 1\tone\t60 сек.\t60 сек.");
    QTest::newRow("in another order")
        << fields("tracklen|tracknum") << fields("60 сек.| 1") << QStringLiteral("60 сек.\t 1");
}

// A track with two length lines: the length column shows the first, as
// designed, and no column shows the second.
void TestPlaylistModel::columnsByKey() {
    QFETCH(QStringList, keys);
    QFETCH(QStringList, shown);
    QFETCH(QString, line);
    PlaylistModel model;
    QFont bold;
    bold.setBold(true);
    model.setBoldFont(bold);
    for (const QString& key : keys)
        QVERIFY(model.addColumn(key.toUpper(), key));
    model.setRows(rowsOf("[playlist]\nTitle1=one\nLength1=60\nLength1=5\nNumberOfEntries=1\n"));
    QCOMPARE(model.rowCount(), 3);  // the track, a separator, the count
    QCOMPARE(model.columnCount(), keys.size());
    for (int c = 0; c < model.columnCount(); ++c) {
        QCOMPARE(model.columnKey(c), keys[c]);
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), keys[c].toUpper());
        QCOMPARE(model.index(0, c).data().toString(), shown[c]);
        // The summary row's label is bold wherever its column stands.
        QCOMPARE(model.index(2, c).data(Qt::FontRole).isValid(),
                 keys[c] == QLatin1String("tracknum"));
    }
    QCOMPARE(model.rowText(0), line);
    for (int r = 0; r < model.rowCount(); ++r) {
        QVERIFY(!model.rowText(r).contains(QStringLiteral("5 сек.")));
        for (int c = 0; c < model.columnCount(); ++c)
            QVERIFY(model.index(r, c).data().toString() != QStringLiteral("5 сек."));
    }
    QVERIFY(model.columnKey(-1).isEmpty());
    QVERIFY(model.columnKey(model.columnCount()).isEmpty());
}

// A key no column has would be an empty column at best; it adds nothing, to
// the model or to the view, and says which key it was.
void TestPlaylistModel::unknownKeyAddsNoColumn() {
    QtListView view;
    const auto* model = qobject_cast<const PlaylistModel*>(view.model());
    QVERIFY(model);
    view.columnHeadersAdd(QStringLiteral("№"), 1500, QStringLiteral("tracknum"));
    view.columnHeadersAdd(QStringLiteral("Имя трека"), 3000, QStringLiteral("trackname"));
    const int titleWidth = view.horizontalHeader()->sectionSize(1);
    QSignalSpy inserted(model, &QAbstractItemModel::columnsInserted);
    QTest::ignoreMessage(QtWarningMsg, "The list has no column with the key \"trackfile\"");
    view.columnHeadersAdd(QStringLiteral("Файл"), 6000, QStringLiteral("trackfile"));
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(view.horizontalHeader()->count(), 2);
    QCOMPARE(view.horizontalHeader()->sectionSize(1), titleWidth);  // not taken for the new one
    QCOMPARE(PlaylistModel::columnOfKey(QStringLiteral("TRACKLEN")), std::nullopt);
}

void TestPlaylistModel::cutTexts() {
    const QString longTitle(kMaxShownChars + 1, QLatin1Char('x'));
    const QString fitting(kMaxShownChars, QLatin1Char('y'));
    PlaylistModel model;
    addColumns(model);
    model.setRows(rowsOf("Title1=" + longTitle.toLatin1() +
                         "\nLength1=1\nTitle2=" + fitting.toLatin1() + "\n"));
    const QModelIndex cut = model.index(0, 1);
    // As much as is shown, then an ellipsis; the tip is no longer.
    const QString shown = QString(kMaxShownChars, QLatin1Char('x')) + QChar(0x2026);
    QCOMPARE(cut.data().toString(), shown);
    QCOMPARE(cut.data(Qt::ToolTipRole).toString(), shown);
    QVERIFY(model.isCut(cut));
    QVERIFY(!model.isCut(model.index(0, 0)));
    QVERIFY(!model.isCut(model.index(0, 2)));
    QVERIFY(!model.isCut(model.index(1, 1)));  // exactly as long as is shown
    QCOMPARE(model.index(1, 1).data().toString(), fitting);
    QVERIFY(!model.isCut(QModelIndex()));
}

void TestPlaylistModel::colors() {
    PlaylistModel model;
    addColumns(model);
    model.setRows(rowsOf(kSmall));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // No colour of its own until told: the view's palette decides.
    QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());

    model.setCellColor(1, 1, {255, 0, 0});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 1));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 1));
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::ForegroundRole});

    // The text colour covers every other cell and changes them all at once.
    model.setTextColor({0, 0, 128});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[1][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(changed[1][1].toModelIndex(), model.index(3, 2));
    QCOMPARE(foreground(model, 1, 1), QColor(255, 0, 0));
    QCOMPARE(foreground(model, 1, 2), QColor(0, 0, 128));
    QCOMPARE(foreground(model, 0, 1), QColor(0, 0, 128));

    for (const auto& [row, column] : {std::pair{-1, 1}, {4, 1}, {0, -1}, {0, 3}})
        model.setCellColor(row, column, {255, 0, 0});
    QCOMPARE(changed.size(), 2);

    // Marks go with their rows; the text colour stays.
    model.setRows(rowsOf(kSmall));
    QCOMPARE(foreground(model, 1, 1), QColor(0, 0, 128));
}

void TestPlaylistModel::rowText_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("track") << 0 << QStringLiteral(" 1\tone\t60 сек.");
    QTest::newRow("a tab inside a cell becomes a blank") << 1 << QStringLiteral(" 2\tдо после");
    QTest::newRow("separator") << 2 << QString();
    QTest::newRow("entry count") << 3 << QStringLiteral("Всего треков: \t2");
    QTest::newRow("past the last row") << 4 << QString();
    QTest::newRow("before the first row") << -1 << QString();
}

void TestPlaylistModel::rowText() {
    QFETCH(int, row);
    QFETCH(QString, text);
    PlaylistModel model;
    addColumns(model);
    model.setRows(
        rowsOf("[playlist]\nTitle1=one\nLength1=60\nTitle2=до\tпосле\n"
               "NumberOfEntries=2\n"));
    QCOMPARE(model.rowText(row), text);
}

void TestPlaylistModel::marks() {
    PlaylistModel model;
    addColumns(model);
    model.setRows(rowsOf(kSmall));
    QPixmap red(8, 8);
    red.fill(Qt::red);
    const QIcon icon(red);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    int tipsMade = 0;
    model.setMarks(
        {1, 3},
        [&](std::size_t i) {
            ++tipsMade;
            return QStringLiteral("mark %1").arg(i);
        },
        icon);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(3, 2));
    QCOMPARE(tipsMade, 0);  // made when asked for

    for (int r = 0; r < model.rowCount(); ++r) {
        const QString tip = r == 1   ? QStringLiteral("mark 0")
                            : r == 3 ? QStringLiteral("mark 1")
                                     : QString();
        QCOMPARE(model.markTip(r), tip);
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            // The icon is in the number column only; the tip is the row's.
            QCOMPARE(i.data(Qt::DecorationRole).isValid(), !tip.isEmpty() && c == 0);
            QCOMPARE(i.data(Qt::AccessibleDescriptionRole).toString(), tip);
            QCOMPARE(i.data(Qt::ToolTipRole).toString(), tip.isEmpty() ? i.data().toString() : tip);
        }
    }
    // The texts stay as they were.
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral(" 2"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("two"));
    QCOMPARE(model.rowText(1), QStringLiteral(" 2\ttwo\t-1 сек."));
    QCOMPARE(model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), icon.cacheKey());
    QVERIFY(model.markTip(-1).isEmpty());
    QVERIFY(model.markTip(4).isEmpty());

    // A new set replaces the old; a load takes them all away.
    model.setMarks(
        {0}, [](std::size_t) { return QStringLiteral("only"); }, icon);
    QVERIFY(model.markTip(1).isEmpty());
    QCOMPARE(model.markTip(0), QStringLiteral("only"));
    model.setRows(rowsOf(kSmall));
    for (int r = 0; r < model.rowCount(); ++r) {
        QVERIFY(model.markTip(r).isEmpty());
        QVERIFY(!model.index(r, 0).data(Qt::DecorationRole).isValid());
    }
}

KORVELIN_GUI_TEST_MAIN(TestPlaylistModel)
#include "test_playlist_model.moc"
