// The report window of a check on its own: what it shows, the keyboard,
// copying findings, and saving the report through the toolkit's dialog.

#include "fake_toolkit.h"
#include "gui_test_main.h"
#include "main_window_fixture.h"

#include "entries/findings_csv.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "qt_toolkit/findings_model.h"
#include "qt_toolkit/findings_view.h"
#include "ui/check_window.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/stat.h>

using namespace korvelin;
using korvelin::testing::FakeToolkit;
using korvelin::testing::showActive;
using korvelin::toolkit::MsgStyle;

namespace {

// Entry 1's file is there, entry 2's is not, entry 3 has no file line; a line
// of markup that no key starts.
const QByteArray kPlaylist =
    "[playlist]\nFile1=here.mp3\nTitle1=Здесь\nFile2=нет.mp3\n"
    "Title2=Нет & <b>его</b>\nTitle3=Без файла\n<b>&x</b>\n"
    "NumberOfEntries=4\n";

// A playlist in a folder of its own, checked and handed to a report window. The order of members
// matters: the playlist's path needs the folder, and the window is given the toolkit's address.
struct Report {
    QTemporaryDir dir;
    QString playlist = dir.filePath(QStringLiteral("список.pls"));
    std::shared_ptr<const entries::CheckResult> result;
    FakeToolkit toolkit;
    // Held by a plain pointer because the window deletes itself once closed; a test that closes it
    // must set this to null before the destructor runs.
    ui::CheckWindow* window = new ui::CheckWindow(&toolkit);

    explicit Report(const QByteArray& bytes = kPlaylist) {
        // Creates an empty file; the temporary closes it at the end of the statement. The check
        // then finds entry 1's file in place.
        QFile(dir.filePath(QStringLiteral("here.mp3"))).open(QIODevice::WriteOnly);
        result = std::make_shared<entries::CheckResult>(
            *entries::checkPlaylist(entries::readEntries(bytes), dir.path()));
        window->setReport(entries::summaryLines(*result), result, playlist);
    }
    // The window goes here, before the toolkit it uses. After closes() the pointer is null and the
    // delete does nothing.
    ~Report() { delete window; }
    // A copy would delete the same window a second time.
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    qt_toolkit::FindingsView* view() const { return window->findingsView(); }
    QPushButton* save() const {
        return window->findChild<QPushButton*>(QStringLiteral("save_report"));
    }
    QPushButton* closeButton() const {
        return window->findChild<QPushButton*>(QStringLiteral("close"));
    }
    QLabel* noFindings() const { return window->findChild<QLabel*>(QStringLiteral("no_findings")); }
    // The first row with a finding of this kind in the view's present order. A kind without a
    // finding ends the run in qFatal, so no return value is needed after the loop.
    int rowOf(entries::FindingKind kind) const {
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            if (view()->findingsModel()->finding(row).kind == kind)
                return row;
        }
        qFatal("no such finding");
    }
};

}  // namespace

class TestCheckWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void shows();
    void titleNamesThePlaylist_data();
    void titleNamesThePlaylist();
    void noFindings();
    void keyboard();
    void closes_data();
    void closes();
    void enterChoosesTheEntry();
    void copiesSelectedFindings();
    void save_data();
    void save();
};

void TestCheckWindow::shows() {
    Report r;
    QVERIFY(r.window->isWindow());
    // No parent owns the window, which leaves its deletion to Report or to closing.
    QVERIFY(!r.window->parent());
    auto* summary = r.window->findChild<QLabel*>(QStringLiteral("summary"));
    QCOMPARE(summary->text().split(QLatin1Char('\n')), entries::summaryLines(*r.result));
    // Three entries are counted although the playlist's own NumberOfEntries says 4.
    QCOMPARE(summary->text().split(QLatin1Char('\n')).first(), QStringLiteral("Записей: 3"));
    QCOMPARE(summary->textFormat(), Qt::PlainText);
    QCOMPARE(r.save()->text(), QStringLiteral("Сохранить отчёт..."));
    QCOMPARE(r.closeButton()->text(), QStringLiteral("Закрыть"));
    // The window has not been shown yet, so isVisible() would be false for both; isVisibleTo()
    // tells what would appear once it is.
    QVERIFY(r.view()->isVisibleTo(r.window));
    QVERIFY(!r.noFindings()->isVisibleTo(r.window));

    // Every finding, in line order, texts from the file as written.
    const QAbstractItemModel* m = r.view()->model();
    QCOMPARE(m->rowCount(), static_cast<int>(r.result->findings.size()));
    // Each row is compared with the one before it. Equal numbers are allowed, as one line may have
    // more than one finding.
    for (int row = 1; row < m->rowCount(); ++row)
        QVERIFY(m->index(row - 1, 0).data().toInt() <= m->index(row, 0).data().toInt());
    // The tags and the ampersand must reach the cell unchanged.
    const int markup = r.rowOf(entries::FindingKind::UnrecognisedLine);
    QCOMPARE(m->index(markup, 3).data().toString(), QStringLiteral("<b>&x</b>"));
    QVERIFY(r.view()->isSortingEnabled());
    QCOMPARE(r.view()->horizontalHeader()->sortIndicatorSection(), 0);

    // The casts give the braced list a single element type, without which it could not be looped
    // over.
    for (QWidget* control : {static_cast<QWidget*>(r.view()), static_cast<QWidget*>(r.save()),
                             static_cast<QWidget*>(r.closeButton())}) {
        QVERIFY(!control->accessibleName().isEmpty());
        QVERIFY(!control->accessibleDescription().isEmpty());
    }
    // Spoken as one sentence: the line breaks of the visible text become commas.
    QCOMPARE(summary->accessibleName(),
             entries::summaryLines(*r.result).join(QStringLiteral(", ")));
}

// Qt replaces "[*]" in a window title with the modified mark and shows a doubled one as a literal
// "[*]".
void TestCheckWindow::titleNamesThePlaylist_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("file name") << QStringLiteral("/музыка/список.pls")
                               << QStringLiteral("Проверка списка — список.pls");
    // "[*]" in a name is shown, not taken for the modified mark.
    QTest::newRow("placeholder") << QStringLiteral("/m/a[*].pls")
                                 << QStringLiteral("Проверка списка — a[*][*].pls");
}

void TestCheckWindow::titleNamesThePlaylist() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    Report r;
    // The result stays the same and the summary is left empty; the path alone decides the title.
    r.window->setReport({}, r.result, path);
    QCOMPARE(r.window->windowTitle(), title);
    // The native window must exist before windowHandle() can be asked for its title. There the
    // doubling is resolved: "a[*][*].pls" in the property appears as "a[*].pls". The replacement
    // changes nothing in the row without a mark.
    showActive(*r.window);
    QCOMPARE(r.window->windowHandle()->title(),
             title.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]")));
}

void TestCheckWindow::noFindings() {
    // Nothing to report: the one entry has its file, which Report created, the count matches, and
    // title and version are given.
    Report r("[playlist]\nFile1=here.mp3\nTitle1=Здесь\nNumberOfEntries=1\nVersion=2\n");
    QVERIFY(r.result->findings.empty());
    showActive(*r.window);
    // A sentence in place of an empty table; the keyboard goes to the buttons.
    QVERIFY(r.noFindings()->isVisible());
    QCOMPARE(r.noFindings()->text(), QStringLiteral("Замечаний нет"));
    QVERIFY(!r.view()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r.closeButton()));
    // Going back from the close button reaches the save button, the table being hidden.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r.save()));

    // A later check with findings shows the table again.
    auto some = std::make_shared<entries::CheckResult>(
        *entries::checkPlaylist(entries::readEntries(kPlaylist), r.dir.path()));
    // Replaces the report while the window is open, so the table, the sentence and the focus must
    // all change at once.
    r.window->setReport({}, some, r.playlist);
    QVERIFY(r.view()->isVisible());
    QVERIFY(!r.noFindings()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r.view()));
}

void TestCheckWindow::keyboard() {
    Report r;
    showActive(*r.window);
    // The findings first, then the buttons, and round again.
    const QList<QWidget*> order{r.view(), r.save(), r.closeButton()};
    QCOMPARE(QApplication::focusWidget(), order[0]);
    // The index wraps: at i = 3 the remainder is 0, so the third Tab must return to the findings.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r.closeButton()));
    // The button works from the keyboard.
    QTest::keyClick(r.save(), Qt::Key_Space);
    // Each press shows up as one request recorded by the toolkit. No answer is queued, so nothing
    // is saved.
    QCOMPARE(r.toolkit.saves.size(), 1);
    // Return must press the button that has the key, not the close button; the window still being
    // visible confirms it.
    QTest::keyClick(r.save(), Qt::Key_Return);
    QCOMPARE(r.toolkit.saves.size(), 2);
    QVERIFY(r.window->isVisible());
}

void TestCheckWindow::closes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("Enter on Закрыть") << QStringLiteral("Enter");
    QTest::newRow("a click on Закрыть") << QStringLiteral("click");
}

void TestCheckWindow::closes() {
    QFETCH(QString, how);
    Report r;
    showActive(*r.window);
    // Follows the window's deletion, which r.window cannot show.
    QPointer<ui::CheckWindow> window = r.window;
    if (how == QStringLiteral("Esc")) {
        // Sent to the table rather than to the window, so Esc has to work from where the focus
        // normally is.
        QTest::keyClick(r.view(), Qt::Key_Escape);
    } else if (how == QStringLiteral("Enter")) {
        r.closeButton()->setFocus();
        QTest::keyClick(r.closeButton(), Qt::Key_Return);
    } else {
        QTest::mouseClick(r.closeButton(), Qt::LeftButton);
    }
    // Still safe to ask: the deletion is posted and is not carried out before the next step.
    QVERIFY(!window->isVisible());
    // It goes once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    // Keeps Report's destructor from deleting the window again.
    r.window = nullptr;
    QVERIFY(r.toolkit.saves.isEmpty());
}

void TestCheckWindow::enterChoosesTheEntry() {
    Report r;
    showActive(*r.window);
    QSignalSpy chosen(r.window, &ui::CheckWindow::entryChosen);
    qt_toolkit::FindingsView* view = r.view();
    // Activates the finding of a kind in one of two ways, by Return on the current cell or by a
    // double-click. Mouse events go to the viewport, because visualRect() gives its coordinates.
    const auto activate = [&](entries::FindingKind kind, bool byMouse) {
        const QModelIndex index = view->model()->index(r.rowOf(kind), 2);
        view->setCurrentIndex(index);
        if (byMouse) {
            // A double-click comes after the press and release of its first click.
            const QPoint at = view->visualRect(index).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else
            QTest::keyClick(view, Qt::Key_Return);
    };
    activate(entries::FindingKind::FileNotFound, false);
    QCOMPARE(chosen.size(), 1);
    // The signal carries the entry's number, not the row or the line: the missing file belongs to
    // entry 2.
    QCOMPARE(chosen.last().first().toLongLong(), 2);
    activate(entries::FindingKind::NoFilePath, true);
    // One more, not two: the single click that precedes the double-click must not choose an entry
    // by itself.
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.last().first().toLongLong(), 3);
    // A line of no entry has nothing to show in the list.
    activate(entries::FindingKind::UnrecognisedLine, false);
    activate(entries::FindingKind::EntryCountMismatch, true);
    QCOMPARE(chosen.size(), 2);
    QVERIFY(r.window->isVisible());
}

void TestCheckWindow::copiesSelectedFindings() {
    Report r;
    showActive(*r.window);
    qt_toolkit::FindingsView* view = r.view();
    // A marker that shows whether copying with nothing selected touches the clipboard; it must
    // not.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    view->clearSelection();
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    view->selectRow(r.rowOf(entries::FindingKind::FileNotFound));
    // Adds a second row to the selection, where another selectRow() could replace the first.
    view->selectionModel()->select(
        view->model()->index(r.rowOf(entries::FindingKind::NoFilePath), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keySequence(view, QKeySequence::Copy);
    // The copied path is the full one, although the playlist names the file relative to its
    // folder.
    const QString missing = r.dir.filePath(QStringLiteral("нет.mp3"));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("4\t2\tФайл не найден\t%1\t\n6\t3\tНет пути к файлу\t\t").arg(missing));
}

void TestCheckWindow::save_data() {
    QTest::addColumn<QString>("answer");   // "" cancels; relative to the test folder
    QTest::addColumn<QString>("written");  // the file written, or empty
    QTest::addColumn<QString>("said");     // how the box begins, or empty for none
    QTest::newRow("saved") << QStringLiteral("отчёт.csv") << QStringLiteral("отчёт.csv")
                           << QString();
    // A name without the extension gets it.
    QTest::newRow("completed") << QStringLiteral("отчёт") << QStringLiteral("отчёт.csv")
                               << QString();
    QTest::newRow("cancelled") << QString() << QString() << QString();
    // The %1 is filled in by save() with the full path, known once the test's folder exists.
    QTest::newRow("no such folder") << QStringLiteral("нет/отчёт.csv") << QString()
                                    << QStringLiteral("Не удалось сохранить отчёт «%1»: ");
    // Refused while the dialog is open, which the next answer (none) cancels.
    QTest::newRow("a pipe") << QStringLiteral("канал.csv") << QString()
                            << QStringLiteral("В файл «%1» нельзя сохранить: это не обычный файл");
}

void TestCheckWindow::save() {
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, said);
    Report r;
    // A named pipe is made for each data row, though just one row picks it as the place to save.
    QVERIFY(::mkfifo(QFile::encodeName(r.dir.filePath(QStringLiteral("канал.csv"))).constData(),
                     0600) == 0);
    // An empty answer must stay empty to mean cancelling; filePath() would turn it into the folder
    // itself.
    const QString path = answer.isEmpty() ? QString() : r.dir.filePath(answer);
    r.toolkit.saveAnswers << path;
    r.save()->click();

    // One request even for the pipe, since it is refused while the dialog is still open.
    QCOMPARE(r.toolkit.saves.size(), 1);
    const testing::SaveRequest& asked = r.toolkit.saves.first();
    QCOMPARE(asked.title, QStringLiteral("Сохранить отчёт"));
    // Derived from the playlist: its folder, and its name without the extension followed by the
    // word for a check.
    QCOMPARE(asked.suggestedPath, r.dir.filePath(QStringLiteral("список — проверка.csv")));
    QCOMPARE(asked.filters, QStringList{QStringLiteral("CSV (*.csv)")});
    // The file must hold the CSV byte for byte. For a name typed without an extension this also
    // shows that the completed name was used.
    if (!written.isEmpty()) {
        QFile file(r.dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), entries::findingsCsv(*r.result));
    }
    QCOMPARE(r.toolkit.messages.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty()) {
        const testing::Message& m = r.toolkit.messages.first();
        QCOMPARE(m.style, MsgStyle::Critical);
        // The beginning alone is compared, because what follows it, such as the reason for a
        // failure, may vary between systems.
        QVERIFY2(m.text.startsWith(said.arg(path)), qPrintable(m.text));
    }
    // No new file is left beside it.
    QVERIFY(QDir(r.dir.path())
                .entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

KORVELIN_GUI_TEST_MAIN(TestCheckWindow)
#include "test_check_window.moc"
