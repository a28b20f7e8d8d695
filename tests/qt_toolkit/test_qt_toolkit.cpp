// The toolkit on Qt: file filters, Qt's own texts in Russian, and the real
// boxes and file dialogs, where they open and how large.

#include "gui_test_main.h"

#include "qt_toolkit/qt_toolkit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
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
    void saveDialogChecksBeforeClosing();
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
    // The file dialog's kinds, which Qt's translation lacks, are Russian too.
    QFileSystemModel model;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("music")));
    const QModelIndex folderIndex = model.index(dir.path() + QStringLiteral("/music"));
    QCOMPARE(model.type(folderIndex), QStringLiteral("Папка"));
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

// The save dialog hands a chosen name to the check and stays open while the
// check turns it down; it asks nothing itself, not even about an existing file.
void TestQtToolkit::saveDialogChecksBeforeClosing() {
    QTemporaryDir dir;
    const QString taken = dir.filePath(QStringLiteral("занято.csv"));
    const QString fine = dir.filePath(QStringLiteral("можно.csv"));
    for (const QString& path : {taken, fine}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Owner owner;
    qt_toolkit::QtToolkit toolkit(&owner.window);
    QStringList checked;
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QPushButton* saveButton =
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        QVERIFY(saveButton);
        dialog->selectFile(taken);
        saveButton->click();
        stayed = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        dialog->selectFile(fine);
        saveButton->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    const QString path = toolkit.saveFileName(
        QStringLiteral("Сохранить отчёт"), dir.filePath(QStringLiteral("отчёт.csv")),
        {QStringLiteral("CSV (*.csv)")}, [&](const QString& chosen, const QString& filter) {
            checked << QFileInfo(chosen).fileName() + QLatin1Char('|') + filter;
            return chosen == taken ? QString() : chosen + QStringLiteral(".checked");
        });
    QVERIFY(stayed);
    QCOMPARE(checked, (QStringList{QStringLiteral("занято.csv|CSV (*.csv)"),
                                   QStringLiteral("можно.csv|CSV (*.csv)")}));
    QCOMPARE(path, fine + QStringLiteral(".checked"));
}

void TestQtToolkit::fileDialogsLargeEnoughForTheirColumns_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestQtToolkit::fileDialogsLargeEnoughForTheirColumns() {
    QFETCH(bool, save);
    // Types are named in the user's language, in Russian at greater length.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    QTemporaryDir dir;
    for (const QString& name :
         {QStringLiteral("короткий.pls"), QStringLiteral("к.m3u8"),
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
        // The save dialog opens on a filter that shows one file; another
        // filter's files are measured once shown.
        if (save) {
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
            static_cast<QFileDialog&>(dialog).selectNameFilter(QStringLiteral("PLS (*.pls)"));
        }
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        QHeaderView* header = view->header();
        for (int column = 1; column < header->count(); ++column)
            QTRY_VERIFY2(header->sectionSize(column) >= items.sizeHintForColumn(column),
                         qPrintable(QString::number(column)));
        QVERIFY(area.contains(dialog.frameGeometry()));
    });
    if (save) {
        QCOMPARE(toolkit.saveFileName(
                     QStringLiteral("Сохранить список"), dir.filePath(QStringLiteral("новый.pls")),
                     {QStringLiteral("M3U8 (*.m3u8)"), QStringLiteral("PLS (*.pls)")},
                     [](const QString& chosen, const QString&) { return chosen; }),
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
