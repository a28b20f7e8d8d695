#include "checking_command.h"

#include "background_work.h"
#include "entries/location.h"

#include <QProgressDialog>
#include <QWidget>

#include <utility>

namespace korvelin::ui {

CheckingCommand::CheckingCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                                 qt_toolkit::QtListView& list, QWidget& mainWindow)
    : toolkit_(toolkit), windowToolkit_(windowToolkit), list_(list), mainWindow_(mainWindow) {
    connect(&runner_, &CheckRunner::finished, this, [this] { finish(); });
}

CheckingCommand::~CheckingCommand() {
    stop();  // the dialog follows the runner's progress: it goes first
}

void CheckingCommand::takeLoad(const QString& path,
                               std::shared_ptr<const entries::PlaylistEntries> entries,
                               std::shared_ptr<const playlist::TrackNames> tracks) {
    // The file the list read, not the path cleaned as text.
    path_ = entries::absoluteAsGiven(path);
    entries_ = std::move(entries);
    tracks_ = std::move(tracks);
}

void CheckingCommand::startCheck(const QString& progressName, const QString& title) {
    if (path_.isEmpty())
        return;
    stop();
    runner_.start({path_, entries::folderOf(path_), entries_, tracks_});
    // The main window stays usable: a load there stops the check. The entries
    // were read by the load: the bar is the entries' files looked for.
    progress_ = openProgressDialog(mainWindow_, progressName, title,
                                   QStringLiteral("Проверка списка..."), runner_.progress(), 0.0);
    connect(progress_, &QProgressDialog::canceled, this, &CheckingCommand::stop);
}

void CheckingCommand::stop() {
    runner_.stop();
    closeProgress();
}

void CheckingCommand::closeProgress() {
    closeProgressDialog(progress_, this);
}

std::optional<CheckOutcome> CheckingCommand::takeOutcome() {
    closeProgress();
    CheckOutcome outcome = runner_.takeOutcome();
    if (!outcome.error.isEmpty()) {
        toolkit_.msgBox(outcome.error, toolkit::MsgStyle::Critical);
        return std::nullopt;
    }
    if (!outcome.result)
        return std::nullopt;
    return outcome;
}

}  // namespace korvelin::ui
