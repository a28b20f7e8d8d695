#pragma once

#include "check_window.h"
#include "checking_command.h"
#include "entries/playlist_entries.h"
#include "playlist/playlist_data.h"
#include "toolkit/toolkit.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace korvelin::qt_toolkit {
class QtListView;
}

namespace korvelin::ui {

// Enter on an entry of a check's outcome: its row in the main list, selected
// and brought forward; a box says why when the list shows it in no row or the
// file changed since the load.
void showEntryInList(const CheckOutcome& outcome, qint64 entry, toolkit::Toolkit& boxes,
                     qt_toolkit::QtListView& list);

// The command "Проверить список...": the check of the loaded playlist off the
// window's thread with its progress, the report window, and the marks of the
// entries whose files are missing or refused in the main window's list.
class CheckCommand : public CheckingCommand {
    Q_OBJECT
  public:
    CheckCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                 qt_toolkit::QtListView& list, QWidget& mainWindow);
    ~CheckCommand() override;

    // A load was applied: the file it read, the entries it read beside the
    // rows, and the titles the list shows.
    void playlistLoaded(const QString& path, std::shared_ptr<const entries::PlaylistEntries> entries,
                        std::shared_ptr<const playlist::TrackNames> tracks);
    // Checks the loaded playlist into the report window; a check that runs
    // starts again.
    void start();
    // Stops a running check and closes the report window.
    void closeAll();

    CheckWindow* window() const { return window_; }

  private:
    void finish() override;
    void showReport(CheckOutcome outcome);
    void markMissingFiles();
    void showEntry(qint64 entry);

    QPointer<CheckWindow> window_;
    std::uint64_t load_ = 0;  // counts the loads applied

    // The check shown, and the load whose list it was made for.
    CheckOutcome report_;
    std::uint64_t reportLoad_ = 0;
};

}  // namespace korvelin::ui
