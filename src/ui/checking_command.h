#pragma once

#include "check_runner.h"
#include "entries/playlist_entries.h"
#include "playlist/playlist_data.h"
#include "toolkit/toolkit.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace korvelin::qt_toolkit {
class QtListView;
}

namespace korvelin::ui {

// What a command of the menu "Сервис" that checks the loaded playlist before
// it shows a window has: the load the list shows, the check off the window's
// thread and its progress dialog over the main window, and the box for a
// check that failed. The check's report and the repair of paths are two.
class CheckingCommand : public QObject {
    Q_OBJECT
  public:
    ~CheckingCommand() override;

    // Stops a running check; nothing changes.
    void stop();
    bool isRunning() const { return runner_.isRunning(); }
    CheckRunner& runner() { return runner_; }

  protected:
    // toolkit shows the main window's boxes; windowToolkit, when given, the
    // command's window's (otherwise it uses the real ones).
    CheckingCommand(toolkit::Toolkit& toolkit, toolkit::Toolkit* windowToolkit,
                    qt_toolkit::QtListView& list, QWidget& mainWindow);

    // A load was applied: the file it read, the entries it read beside the
    // rows, and the titles the list shows.
    void takeLoad(const QString& path, std::shared_ptr<const entries::PlaylistEntries> entries,
                  std::shared_ptr<const playlist::TrackNames> tracks);
    // Starts the check of the load, a running one again, with its progress
    // dialog named and titled so; nothing when no playlist is loaded.
    void startCheck(const QString& progressName, const QString& title);
    // The outcome of the check that ended, with its dialog closed; none when
    // it was stopped or failed, a failure said in a box.
    std::optional<CheckOutcome> takeOutcome();
    // The check ended or was stopped.
    virtual void finish() = 0;

    toolkit::Toolkit& toolkit_;
    toolkit::Toolkit* windowToolkit_;
    qt_toolkit::QtListView& list_;
    QWidget& mainWindow_;
    // The load the list shows.
    QString path_;
    std::shared_ptr<const entries::PlaylistEntries> entries_;
    std::shared_ptr<const playlist::TrackNames> tracks_;

  private:
    void closeProgress();

    CheckRunner runner_;
    QProgressDialog* progress_ = nullptr;
};

}  // namespace korvelin::ui
