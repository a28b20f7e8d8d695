#include "gui_test_main.h"

#include "qt_toolkit/qt_toolkit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvelin;

class TestQtToolkit : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fileFilterMatchesAnyCase();
    void qtTextsInRussian();
};

void TestQtToolkit::fileFilterMatchesAnyCase() {
    QCOMPARE(toolkit::qtNameFilters(QStringLiteral("*.pls|*.PLS")),
             QStringList{QStringLiteral("*.pls (*.[pP][lL][sS])")});
}

void TestQtToolkit::qtTextsInRussian() {
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    // Without the translation the program goes on in English.
    QTemporaryDir empty;
    QVERIFY(!toolkit::installQtTranslation(empty.path()));
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        QSKIP(
            "Qt's Russian translation (qtbase_ru.qm, package qt6-translations-l10n) is not "
            "installed");
    QVERIFY(toolkit::installQtTranslation(folder));
    QCOMPARE(cancelText(), QStringLiteral("Отмена"));
}

KORVELIN_GUI_TEST_MAIN(TestQtToolkit)
#include "test_qt_toolkit.moc"
