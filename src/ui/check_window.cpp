/*
 * Shows the summary and findings of a check in a window of its own and saves the findings as CSV.
 * The controls are built once in the constructor; setReport() fills them and can be called again
 * for another check. The findings model holds the result, and both saving and the activation of a
 * row read it from there. Choosing a finding only emits entryChosen(); showing the entry is left
 * to whoever is connected.
 */
#include "check_window.h"

#include "design.h"
#include "entries/findings_csv.h"
#include "entries/safe_write.h"
#include "qt_toolkit/findings_model.h"
#include "qt_toolkit/findings_view.h"
#include "qt_toolkit/qt_toolkit.h"
#include "save_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

namespace korvelin::ui {

// Either the caller's toolkit is used, which must then outlive the window, or one is made and
// owned here. ownToolkit_ has to be declared before toolkit_, because the reference is bound to it
// during initialisation.
CheckWindow::CheckWindow(toolkit::Toolkit* toolkit)
    : QWidget(nullptr, Qt::Window),
      ownToolkit_(toolkit ? nullptr : std::make_unique<qt_toolkit::QtToolkit>(this)),
      toolkit_(toolkit ? *toolkit : *ownToolkit_) {
    setObjectName(QStringLiteral("check_window"));
    setWindowTitle(QStringLiteral("Проверка списка"));
    // Closing deletes the object, so it must be created with new, and a holder needs a pointer
    // that notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setBackground(this, kPaleBlue);
    createControls();
    resize(720, 480);
}

CheckWindow::~CheckWindow() = default;

void CheckWindow::createControls() {
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    // Without this QLabel guesses the format, and a line with angle brackets could be taken for
    // rich text.
    summary->setTextFormat(Qt::PlainText);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->setAccessibleDescription(QStringLiteral("Итоги проверки списка"));

    findings = new qt_toolkit::FindingsView(this);
    findings->setObjectName(QStringLiteral("findings"));
    findings->setAccessibleName(QStringLiteral("Замечания"));
    findings->setAccessibleDescription(
        QStringLiteral("Строка файла, номер записи, что не так, подробности и номер трека в "
                       "списке. Enter показывает запись в списке, Ctrl+C копирует выбранные "
                       "строки"));
    QHeaderView* header = findings->horizontalHeader();
    using qt_toolkit::FindingsModel;
    header->resizeSection(FindingsModel::LineColumn, 70);
    header->resizeSection(FindingsModel::EntryColumn, 60);
    header->resizeSection(FindingsModel::KindColumn, 210);
    header->resizeSection(FindingsModel::ListColumn, 90);
    // The details take the free width; the list's number stays narrow at the end.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FindingsModel::DetailColumn, QHeaderView::Stretch);

    // Takes the table's place when there is nothing to list; it stays hidden until setReport()
    // decides between the two.
    noFindings = new QLabel(QStringLiteral("Замечаний нет"), this);
    noFindings->setObjectName(QStringLiteral("no_findings"));
    noFindings->setAlignment(Qt::AlignCenter);
    noFindings->setAccessibleName(noFindings->text());
    noFindings->hide();

    const auto button = [this](const char* name, const QString& text, const QString& accessible,
                               const QString& description) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Enter presses it while it has the focus, as Space does.
        b->setAutoDefault(true);
        // Comes before the size is measured: the style sheet sets the padding to zero, and
        // sizeHint() below has to see that. A hint of 100 x 20 then gives a minimum of 124 x 28.
        setButtonColor(b, kBlue);
        // The flat face has no padding of its own.
        b->setMinimumSize(b->sizeHint() + QSize(24, 8));
        b->setAccessibleName(accessible);
        b->setAccessibleDescription(description);
        return b;
    };
    save = button("save_report", QStringLiteral("Сохранить отчёт..."),
                  QStringLiteral("Сохранить отчёт"),
                  QStringLiteral("Записывает все замечания в файл CSV для таблиц"));
    close_ = button("close", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"),
                    QStringLiteral("Закрывает отчёт (Esc)"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    // The table and the label below have the same stretch. A hidden widget takes no room in a
    // layout, so the visible one gets all the spare height.
    layout->addWidget(findings, 1);
    layout->addWidget(noFindings, 1);
    layout->addLayout(buttons);
    setTabOrder(findings, save);
    setTabOrder(save, close_);

    // An action's shortcut works for the whole window by default, so Esc closes it whichever
    // control has the focus.
    auto* closing = new QAction(this);
    closing->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closing);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    connect(save, &QPushButton::clicked, this, &CheckWindow::saveReport);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(findings, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const entries::Finding& finding = findings->findingsModel()->finding(index.row());
        // A finding whose entry number is not above zero has no entry to show, and activating it
        // does nothing.
        if (finding.entry > 0)
            Q_EMIT entryChosen(finding.entry);
    });
}

void CheckWindow::setReport(const QStringList& summaryLines,
                            std::shared_ptr<const entries::CheckResult> result,
                            const QString& playlistPath) {
    // Kept for saveReport(), which derives the suggested folder and file name from it.
    playlistPath_ = playlistPath;
    setWindowTitle(literalWindowTitle(QStringLiteral("Проверка списка — ") +
                                      QFileInfo(playlistPath).fileName()));
    summary->setText(summaryLines.join(QLatin1Char('\n')));
    summary->setAccessibleName(summaryLines.join(QStringLiteral(", ")));
    findings->findingsModel()->setResult(std::move(result));
    // Puts the sort arrow back on the line column, whichever column the user had chosen for the
    // report shown before.
    findings->horizontalHeader()->setSortIndicator(qt_toolkit::FindingsModel::LineColumn,
                                                   Qt::AscendingOrder);
    const bool any = findings->model()->rowCount() > 0;
    // Visibility is settled before the focus is set below, as a hidden table can't take it.
    findings->setVisible(any);
    noFindings->setVisible(!any);
    if (any) {
        // With the first row current and the table focused, Enter and the arrow keys work at once.
        findings->setCurrentIndex(findings->model()->index(0, 0));
        findings->setFocus();
    } else {
        // With no rows to move through, the focus goes to the close button, so Enter closes the
        // window.
        close_->setFocus();
    }
}

void CheckWindow::saveReport() {
    const std::shared_ptr<const entries::CheckResult>& result = findings->findingsModel()->result();
    // Before the first setReport() there is no result and nothing to save.
    if (!result)
        return;
    // completeBaseName() drops only the last suffix: "mix.v2.m3u" suggests "mix.v2 — проверка.csv"
    // in the playlist's folder.
    const QFileInfo playlist(playlistPath_);
    const QString suggested =
        playlist.dir().filePath(playlist.completeBaseName() + QStringLiteral(" — проверка.csv"));
    const QString title = QStringLiteral("Сохранить отчёт");
    // The callback runs on the name chosen in the dialog and passes on whether it already ends in
    // csv, in either case: true for "a.CSV", false for "a.txt".
    const QString path = toolkit_.saveFileName(
        title, suggested, {QStringLiteral("CSV (*.csv)")},
        [this, &title](const QString& chosen, const QString&) {
            const bool csv =
                QFileInfo(chosen).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
            return checkedSavePath(toolkit_, chosen, csv, QStringLiteral("csv"), title);
        });
    if (path.isEmpty())
        return;
    QString reason;
    try {
        // An empty reason means the file was written; other text goes into the box below.
        reason = entries::writeFileSafely(path, entries::findingsCsv(*result));
    } catch (const std::bad_alloc&) {
        // The CSV text is built in memory, so a long report can fail here too. It is reported
        // through the same box as a failed write.
        reason = QStringLiteral("не хватает памяти");
    }
    // Both arguments go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the path stays as it is.
    if (!reason.isEmpty())
        toolkit_.msgBox(QStringLiteral("Не удалось сохранить отчёт «%1»: %2.")
                            .arg(QDir::toNativeSeparators(path), reason),
                        toolkit::MsgStyle::Critical, title);
}

}  // namespace korvelin::ui
