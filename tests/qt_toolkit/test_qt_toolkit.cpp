// The toolkit on Qt: file filters, Qt's own texts in Russian, and the real
// boxes and file dialogs, where they open and how large.

#include "gui_test_main.h"

#include "qt_toolkit/qt_toolkit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace korvelin;

namespace {

// Runs check on the modal dialog that opens next, then closes it, so that the
// real box or dialog can be looked at without a person to answer it.
void whenModalOpens(std::function<void(QDialog&)> check) {
    QTimer::singleShot(0, [check = std::move(check)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        check(*dialog);
        dialog->reject();
    });
}

// A window for the boxes to open over, well inside the screen at any scale.
struct Owner {
    QWidget window;
    Owner() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.setGeometry(area.x() + area.width() / 8, area.y() + area.height() / 8,
                           area.width() * 3 / 4, area.height() * 3 / 4);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("owner not shown");
    }
};

}  // namespace

class TestQtToolkit : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void fileFilterMatchesAnyCase();
    void qtTextsInRussian();
    void boxesOverTheOwnerWideEnoughForTheirTitle_data();
    void boxesOverTheOwnerWideEnoughForTheirTitle();
    void fileDialogsLargeEnoughForTheirColumns_data();
    void fileDialogsLargeEnoughForTheirColumns();
};

void TestQtToolkit::initTestCase() {
    // Qt's file dialog keeps its state in the user's settings: not the tester's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestQtToolkit::fileFilterMatchesAnyCase() {
    QCOMPARE(qt_toolkit::qtNameFilters(QStringLiteral("*.pls|*.PLS")),
             QStringList{QStringLiteral("*.pls (*.[pP][lL][sS])")});
}

void TestQtToolkit::qtTextsInRussian() {
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    // Without the translation the program goes on in English.
    QTemporaryDir empty;
    QVERIFY(!qt_toolkit::installQtTranslation(empty.path()));
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        QSKIP(
            "Qt's Russian translation (qtbase_ru.qm, package qt6-translations-l10n) is not "
            "installed");
    QVERIFY(qt_toolkit::installQtTranslation(folder));
    QCOMPARE(cancelText(), QStringLiteral("Отмена"));
}

void TestQtToolkit::boxesOverTheOwnerWideEnoughForTheirTitle_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    const QString report = QStringLiteral("В более крупных единицах...");
    QTest::newRow("report") << QStringLiteral("message") << report << report;
    QTest::newRow("message without a title")
        << QStringLiteral("message") << QString() << QStringLiteral("Korvelin");
    QTest::newRow("question") << QStringLiteral("question")
                              << QStringLiteral("Заменить существующий файл списка?")
                              << QStringLiteral("Заменить существующий файл списка?");
}

// Run at QT_SCALE_FACTOR=2 too, on a screen of half the room.
void TestQtToolkit::boxesOverTheOwnerWideEnoughForTheirTitle() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    Owner owner;
    qt_toolkit::QtToolkit toolkit(&owner.window);
    bool checked = false;
    whenModalOpens([&](QDialog& box) {
        checked = true;
        QVERIFY(qobject_cast<QMessageBox*>(&box));
        QCOMPARE(box.windowTitle(), shownTitle);
        QCOMPARE(box.parentWidget(), &owner.window);
        QVERIFY(owner.window.frameGeometry().contains(box.frameGeometry().center()));
        // The title in a bold title-bar font, and room for a frame's buttons.
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int screenWidth = box.screen()->availableGeometry().width();
        QVERIFY2(box.width() >= qMin(metrics.horizontalAdvance(shownTitle) + 5 * metrics.height(),
                                     screenWidth),
                 qPrintable(QString::number(box.width())));
        QVERIFY(box.width() <= screenWidth);
    });
    if (kind == QLatin1String("question"))
        QVERIFY(!toolkit.askYesNo(QStringLiteral("Файл уже есть."), title));
    else
        toolkit.msgBox(QStringLiteral("Секунд:  773"), toolkit::MsgStyle::Information, title);
    QVERIFY(checked);
}

void TestQtToolkit::fileDialogsLargeEnoughForTheirColumns_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestQtToolkit::fileDialogsLargeEnoughForTheirColumns() {
    QFETCH(bool, save);
    QTemporaryDir dir;
    for (const QString& name :
         {QStringLiteral("короткий.pls"),
          QStringLiteral("очень длинное имя списка воспроизведения, которое не помещается.pls")}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(54321, ' '));
    }
    Owner owner;
    qt_toolkit::QtToolkit toolkit(&owner.window);
    bool checked = false;
    whenModalOpens([&](QDialog& dialog) {
        checked = true;
        QVERIFY(qobject_cast<QFileDialog*>(&dialog));
        const QRect area = owner.window.screen()->availableGeometry();
        QCOMPARE(dialog.parentWidget(), &owner.window);
        // At least 760 x 480 where the screen has the room, frame included.
        const QSize frame = dialog.frameGeometry().size() - dialog.size();
        QVERIFY2(dialog.width() >= qMin(760, area.width() - frame.width()) &&
                     dialog.height() >= qMin(480, area.height() - frame.height()),
                 qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
        QVERIFY(area.contains(dialog.frameGeometry()));
        // Once the folder is read, every column shows its texts whole.
        auto* view = dialog.findChild<QTreeView*>();
        QVERIFY(view);
        const QAbstractItemView& items = *view;
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        QHeaderView* header = view->header();
        for (int column = 1; column < header->count(); ++column)
            QTRY_VERIFY2(header->sectionSize(column) >= items.sizeHintForColumn(column),
                         qPrintable(QString::number(column)));
        QVERIFY(area.contains(dialog.frameGeometry()));
    });
    if (save) {
        QCOMPARE(toolkit.saveFileName(QStringLiteral("Сохранить список"),
                                      dir.filePath(QStringLiteral("новый.pls")),
                                      {QStringLiteral("PLS (*.pls)")}, nullptr),
                 QString());
    } else {
        const auto open = toolkit.createOpenFileDialog();
        open->setInitDir(dir.path());
        open->setFilter(QStringLiteral("*.pls|*.PLS"));
        open->showOpen();
        QCOMPARE(open->fileName(), QString());
    }
    QVERIFY(checked);
}

KORVELIN_GUI_TEST_MAIN(TestQtToolkit)
#include "test_qt_toolkit.moc"
