#include "check_command.h"

#include "background_work.h"
#include "design.h"
#include "entries/track_entry_join.h"
#include "entries/location.h"
#include "qt_toolkit/qt_list_view.h"

#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace korvelin::ui {

namespace {

// The command's name in the menu, which its progress dialog is titled with.
const QString kTitle = QStringLiteral("Проверить список");

}  // namespace

CheckCommand::CheckCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                           qt_toolkit::QtListView& list, QWidget& mainWindow)
    : toolkit_(toolkit), windowToolkit_(windowToolkit), list_(list), mainWindow_(mainWindow) {
    connect(&runner_, &CheckRunner::finished, this, &CheckCommand::finish);
}

CheckCommand::~CheckCommand() {
    stop();  // the dialog follows the runner's progress: it goes first
    delete window_;
}

void CheckCommand::playlistLoaded(const QString& path,
                                  std::shared_ptr<const entries::PlaylistEntries> entries,
                                  std::shared_ptr<const playlist::TrackNames> tracks) {
    stop();
    // The file the list read, not the path cleaned as text.
    path_ = entries::absoluteAsGiven(path);
    entries_ = std::move(entries);
    tracks_ = std::move(tracks);
    ++load_;
}

void CheckCommand::start() {
    if (path_.isEmpty())
        return;
    stop();
    runner_.start({path_, entries::folderOf(path_), entries_, tracks_});

    // The main window stays usable: a load there stops the check.
    // The entries were read by the load: the bar is the entries' files looked for.
    progress_ = openProgressDialog(mainWindow_, QStringLiteral("check_progress"), kTitle,
                                   QStringLiteral("Проверка списка..."), runner_.progress(), 0.0);
    connect(progress_, &QProgressDialog::canceled, this, &CheckCommand::stop);
}

void CheckCommand::stop() {
    runner_.stop();
    closeProgress();
}

void CheckCommand::closeAll() {
    stop();
    // Gone at once, though deleted later: a new report opens a new window.
    if (window_)
        std::exchange(window_, nullptr)->close();
}

void CheckCommand::closeProgress() {
    closeProgressDialog(progress_, this);
}

void CheckCommand::finish() {
    closeProgress();
    CheckOutcome outcome = runner_.takeOutcome();
    if (!outcome.error.isEmpty()) {
        toolkit_.msgBox(outcome.error, toolkit::MsgStyle::Critical);
        return;
    }
    if (outcome.result)
        showReport(std::move(outcome));
}

void CheckCommand::showReport(CheckOutcome outcome) {
    report_ = std::move(outcome);
    reportLoad_ = load_;
    QStringList summary = entries::summaryLines(
        *report_.result, report_.tracks ? std::optional(report_.tracks->count()) : std::nullopt);
    markMissingFiles();

    const bool opening = !window_;
    if (opening) {
        window_ = new CheckWindow(windowToolkit_);
        connect(window_, &CheckWindow::entryChosen, this, &CheckCommand::showEntry);
    }
    window_->setReport(summary, report_.result, path_);
    if (opening)
        placeOver(*window_, mainWindow_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Rows are marked only when the check read the file the list shows.
void CheckCommand::markMissingFiles() {
    list_.setMarks(
        std::move(report_.markedRows),
        [result = report_.result, findings = std::move(report_.markFindings)](std::size_t i) {
            const entries::Finding& finding = result->findings[findings[i]];
            const QString what = finding.kind == entries::FindingKind::NoAccess
                                     ? QStringLiteral("Нет доступа: ")
                                     : QStringLiteral("Файл не найден: ");
            return what + result->detail(finding);
        });
}

void CheckCommand::showEntry(qint64 entry) {
    toolkit::Toolkit& boxes = window_->toolkit();
    if (reportLoad_ != load_) {
        boxes.msgBox(QStringLiteral("Список загружен заново после проверки: проверьте его "
                                    "ещё раз, чтобы перейти к записи."),
                     toolkit::MsgStyle::Information);
        return;
    }
    showEntryInList(report_, entry, boxes, list_);
}

void showEntryInList(const CheckOutcome& outcome, qint64 entry, toolkit::Toolkit& boxes,
                     qt_toolkit::QtListView& list) {
    const std::optional<std::size_t> row = outcome.rowOfEntry(entry);
    if (!row) {
        static const entries::PlaylistEntries none;
        boxes.msgBox(entries::notInListReason(outcome.entries ? *outcome.entries : none, entry),
                     toolkit::MsgStyle::Information);
        return;
    }
    list.showRowInFront(*row);
}

}  // namespace korvelin::ui
