/*
 * Checks the loaded playlist and shows the outcome in a repair window. Each load drops the
 * previous list's check and window, then stores the data that the next check and window work from.
 * Choices made in the window come back as signals.
 */
#include "repair_command.h"

#include "check_command.h"
#include "entries/location.h"
#include "qt_toolkit/qt_list_view.h"

#include <QWidget>

#include <utility>

namespace korvelin::ui {

RepairCommand::RepairCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                             qt_toolkit::QtListView& list, QWidget& mainWindow)
    : CheckingCommand(toolkit, windowToolkit, list, mainWindow) {}

RepairCommand::~RepairCommand() {
    // Stopped here, while this class's own members still exist.
    stop();
    delete window_;
}

void RepairCommand::playlistLoaded(const QString& path,
                                   std::shared_ptr<const entries::PlaylistEntries> entries,
                                   std::shared_ptr<const playlist::TrackNames> tracks,
                                   std::optional<entries::FileStamp> stamp) {
    // Must come first: a running check still belongs to the old list.
    closeAll();
    takeLoad(path, std::move(entries), std::move(tracks));
    stamp_ = stamp;
}

void RepairCommand::start() {
    startCheck(QStringLiteral("repair_check_progress"), QStringLiteral("Исправить пути"));
}

void RepairCommand::closeAll() {
    stop();
    if (window_)
        window_->close();
}

void RepairCommand::finish() {
    std::optional<CheckOutcome> outcome = takeOutcome();
    if (!outcome)
        return;
    // Kept as a member because showEntry needs it after this method returns.
    outcome_ = std::move(*outcome);
    // Connecting only on creation keeps a repeated check from doubling the signals.
    if (!window_) {
        window_ = new RepairWindow(windowToolkit_, &mainWindow_);
        connect(window_, &RepairWindow::entryChosen, this, &RepairCommand::showEntry);
        connect(window_, &RepairWindow::loadedFileReplaced, this, &RepairCommand::reloadRequested);
    }
    // The stamp is the one handed over with the load, not a fresh one.
    window_->setInput({outcome_.entries, outcome_.result, entries::folderOf(path_)}, path_, stamp_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void RepairCommand::showEntry(qint64 entry) {
    showEntryInList(outcome_, entry, window_->toolkit(), list_);
}

}  // namespace korvelin::ui
