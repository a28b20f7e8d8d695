#include "repair_command.h"

#include "background_work.h"
#include "check_command.h"
#include "entries/location.h"
#include "qt_toolkit/qt_list_view.h"

#include <QProgressDialog>
#include <QWidget>

#include <utility>

namespace korvelin::ui {

RepairCommand::RepairCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                             qt_toolkit::QtListView& list, QWidget& mainWindow)
    : toolkit_(toolkit), windowToolkit_(windowToolkit), list_(list), mainWindow_(mainWindow) {
    connect(&runner_, &CheckRunner::finished, this, &RepairCommand::finish);
}

RepairCommand::~RepairCommand() {
    stop();  // the dialog follows the runner's progress: it goes first
    delete window_;
}

void RepairCommand::playlistLoaded(const QString& path,
                                  std::shared_ptr<const entries::PlaylistEntries> entries,
                                   std::shared_ptr<const playlist::TrackNames> tracks,
                                   std::optional<entries::FileStamp> stamp) {
    closeAll();
    // The file the list read, not the path cleaned as text.
    path_ = entries::absoluteAsGiven(path);
    entries_ = std::move(entries);
    stamp_ = stamp;
    tracks_ = std::move(tracks);
}

void RepairCommand::start() {
    if (path_.isEmpty())
        return;
    stop();
    runner_.start({path_, entries::folderOf(path_), entries_, tracks_});
    // The main window stays usable: a load there stops the check.
    progress_ = openProgressDialog(mainWindow_, QStringLiteral("repair_check_progress"),
                                   QStringLiteral("Исправить пути"),
                                   QStringLiteral("Проверка списка..."), runner_.progress(), 0.0);
    connect(progress_, &QProgressDialog::canceled, this, &RepairCommand::stop);
}

void RepairCommand::closeProgress() {
    closeProgressDialog(progress_, this);
}

void RepairCommand::stop() {
    runner_.stop();
    closeProgress();
}

void RepairCommand::closeAll() {
    stop();
    if (window_)
        window_->close();
}

void RepairCommand::finish() {
    closeProgress();
    CheckOutcome outcome = runner_.takeOutcome();
    if (!outcome.error.isEmpty()) {
        toolkit_.msgBox(outcome.error, toolkit::MsgStyle::Critical);
        return;
    }
    if (!outcome.result)
        return;
    outcome_ = std::move(outcome);
    if (!window_) {
        window_ = new RepairWindow(windowToolkit_, &mainWindow_);
        connect(window_, &RepairWindow::entryChosen, this, &RepairCommand::showEntry);
        connect(window_, &RepairWindow::loadedFileReplaced, this, &RepairCommand::reloadRequested);
    }
    window_->setInput({outcome_.entries, outcome_.result, entries::folderOf(path_)}, path_, stamp_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void RepairCommand::showEntry(qint64 entry) {
    showEntryInList(outcome_, entry, window_->toolkit(), list_);
}

}  // namespace korvelin::ui
