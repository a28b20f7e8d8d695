#pragma once

#include "checking_command.h"
#include "entries/playlist_entries.h"
#include "playlist/playlist_data.h"
#include "repair_window.h"
#include "toolkit/toolkit.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvelin::qt_toolkit {
class QtListView;
}

namespace korvelin::ui {

// The command "Исправить пути...": the check of the loaded playlist off the
// window's thread, then the one window that mends its paths, over the main
// window; a new load closes it.
class RepairCommand : public CheckingCommand {
    Q_OBJECT
  public:
    RepairCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                  qt_toolkit::QtListView& list, QWidget& mainWindow);
    ~RepairCommand() override;

    // A load was applied: as CheckCommand::playlistLoaded. Closes the window.
    // The stamp is the file's when the load read it.
    void playlistLoaded(const QString& path, std::shared_ptr<const entries::PlaylistEntries> entries,
                        std::shared_ptr<const playlist::TrackNames> tracks,
                        std::optional<entries::FileStamp> stamp = std::nullopt);
    // Checks the loaded playlist, then opens the window on it.
    void start();
    void closeAll();

    RepairWindow* window() const { return window_; }

  Q_SIGNALS:
    // The repaired playlist replaced the loaded file: load it again.
    void reloadRequested(const QString& path);

  private:
    void finish() override;
    void showEntry(qint64 entry);

    QPointer<RepairWindow> window_;
    std::optional<entries::FileStamp> stamp_;
    CheckOutcome outcome_;  // of the check the window shows
};

}  // namespace korvelin::ui
