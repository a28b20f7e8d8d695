/*
 * Shows the outcome of a playlist check as a report window and as marks on the rows of the main
 * list. A load stops any running check and gets a new number; start() begins a check, and finish()
 * passes its outcome to showReport, which keeps it in report_ with the number of the load it
 * belongs to. An entry chosen in the window later comes back through showEntry, which uses the
 * kept outcome only while that number is still the current one.
 */
#include "check_command.h"

#include "design.h"
#include "entries/track_entry_join.h"
#include "entries/location.h"
#include "qt_toolkit/qt_list_view.h"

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
    : CheckingCommand(toolkit, windowToolkit, list, mainWindow) {}

CheckCommand::~CheckCommand() {
    // Stopped here, while this class's members still exist.
    stop();
    delete window_;
}

void CheckCommand::playlistLoaded(const QString& path,
                                  std::shared_ptr<const entries::PlaylistEntries> entries,
                                  std::shared_ptr<const playlist::TrackNames> tracks) {
    stop();
    takeLoad(path, std::move(entries), std::move(tracks));
    // Counts loads rather than comparing paths, so loading the same file again also outdates an
    // open report. A report made at load 3 no longer leads to rows once load_ is 4.
    ++load_;
}

void CheckCommand::start() {
    startCheck(QStringLiteral("check_progress"), kTitle);
}

void CheckCommand::closeAll() {
    stop();
    // Gone at once, though deleted later: a new report opens a new window.
    if (window_)
        std::exchange(window_, nullptr)->close();
}

void CheckCommand::finish() {
    // Without an outcome nothing changes: an earlier report and its marks stay.
    if (std::optional<CheckOutcome> outcome = takeOutcome())
        showReport(std::move(*outcome));
}

void CheckCommand::showReport(CheckOutcome outcome) {
    report_ = std::move(outcome);
    reportLoad_ = load_;
    // Without titles the track count is passed as absent, which keeps it distinct from a list of 0
    // tracks.
    QStringList summary = entries::summaryLines(
        *report_.result, report_.tracks ? std::optional(report_.tracks->count()) : std::nullopt);
    // Moves the marked rows and their findings out of report_, so it can run only once for each
    // outcome.
    markMissingFiles();

    // Remembered before window_ is set, because only a new window is placed over the main one; an
    // open window gets the new report and stays where the user put it.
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
            // Two steps: i picks a number from findings, and that number picks the finding in the
            // result. With findings {4, 9}, i = 1 gives finding 9. The function has its own copies
            // of both, so it does not depend on report_, which the next check replaces.
            const entries::Finding& finding = result->findings[findings[i]];
            // Any kind other than NoAccess is worded as a file not found.
            const QString what = finding.kind == entries::FindingKind::NoAccess
                                     ? QStringLiteral("Нет доступа: ")
                                     : QStringLiteral("Файл не найден: ");
            return what + result->detail(finding);
        });
}

void CheckCommand::showEntry(qint64 entry) {
    toolkit::Toolkit& boxes = window_->toolkit();
    // After another load the entry numbers may belong to different rows, so the user is asked to
    // check again instead of being led to a wrong one.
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
        // An empty list takes the place of entries the outcome lacks, as notInListReason is given
        // an object and not a pointer.
        static const entries::PlaylistEntries none;
        boxes.msgBox(entries::notInListReason(outcome.entries ? *outcome.entries : none, entry),
                     toolkit::MsgStyle::Information);
        return;
    }
    list.showRowInFront(*row);
}

}  // namespace korvelin::ui
