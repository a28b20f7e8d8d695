#pragma once

#include "entries/playlist_entries.h"
#include "playlist/loaded_playlist.h"
#include "qt_toolkit/qt_toolkit.h"
#include "search/find_commands.h"
#include "state/main_state.h"
#include "toolkit/toolkit.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace korvelin::qt_toolkit {
class QtListView;
}

namespace korvelin::ui {

class AboutWindow;
class CheckCommand;
class LengthsWindow;
class RepairCommand;
class SaveAsCommand;
class LogoPicture;

// The bin folder of the prefix the program was configured to be installed in.
QString installedProgramFolder();

// The folder the first open-file dialog shows: the program's own folder, unless
// it runs installed, where nobody keeps playlists; then the user's music
// folder, or home when there is none.
QString firstDialogFolder(const QString& programFolder, const QString& installedFolder);

// A file at least this large shows the busy pointer while it loads.
constexpr qint64 kNoticeableLoadBytes = qint64{4} << 20;

// MF, the main window: the designed controls, the start-up sequence and the
// routing of every command. The work itself is done in the core.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Without a toolkit the window uses the real Qt boxes and dialog.
    explicit MainWindow(toolkit::Toolkit* toolkit = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    const state::MainState& state() const { return state_; }
    SaveAsCommand& saveCommand() const { return *saveCommand_; }
    // The check of the loaded playlist, with its report window.
    CheckCommand& checkCommand() const { return *check_; }
    // The track lengths window while it is open.
    LengthsWindow* lengthsWindow() const;
    // The repair of the loaded playlist's paths, with its window.
    RepairCommand& repairCommand() const { return *repair_; }

    // Loads a playlist from a path, as the load command does after its dialog;
    // refused while a load runs.
    void loadFile(const QString& path);
    // Loads it once the window is on the screen, so that a box about a bad
    // file opens over the window, where the window manager has put it.
    void loadFileWhenShown(const QString& path);

  public Q_SLOTS:
    void loadPlaylist();      // btn_load and Open
    void loadOtherFormat();   // open_other
    void showTotalInUnits();  // info2
    void showStatistics();    // info3
    void findByName();
    void findNext();
    void showAbout();
    void checkPlaylist();  // check_list
    void showLengths();
    void saveAs();
    void repairPaths();
    // Selects a track's row in the list and scrolls to it.
    void selectTrack(std::int32_t track);

  protected:
    // A playlist dropped from outside is loaded as if the dialog had chosen it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A check that runs stops, and the windows of the loaded list close; a
    // running save is stopped only when the user says so, else the window stays.
    void closeEvent(QCloseEvent* event) override;

  private:
    void createControls();
    void describeControls();
    void createActions();
    void createMenus();
    void openMenuBar();
    void startUp();
    template <typename ChoosePath>
    void runLoad(ChoosePath choosePath);
    void load(const QString& path);
    void loadShownFile();
    search::SearchControls searchControls();
    void apply(const playlist::LoadedPlaylist& playlist);
    // Closes the check's report and the lengths window, which show the list.
    void closeListWindows();

    std::unique_ptr<toolkit::Toolkit> ownToolkit_;
    toolkit::Toolkit& toolkit_;
    std::unique_ptr<toolkit::OpenFileDialog> cd1;
    state::MainState state_;
    bool loading_ = false;
    QString fileWhenShown_;

    QGroupBox* fr_v = nullptr;
    QPushButton* btn_load = nullptr;
    qt_toolkit::QtListView* list = nullptr;
    QGroupBox* fr_s = nullptr;
    QLabel* l_cnt = nullptr;
    QLabel* l_len = nullptr;
    QLabel* l_av = nullptr;
    QPushButton* info2 = nullptr;
    QPushButton* info3 = nullptr;
    LogoPicture* logo = nullptr;

    QAction* Open = nullptr;
    QAction* Find_by_name = nullptr;
    QAction* Find_next = nullptr;
    QAction* exit_item = nullptr;  // the menu item exit
    QAction* about = nullptr;
    QAction* copy_row = nullptr;   // beyond the design: not in the menu
    QAction* menu_key_ = nullptr;  // F10, beyond the design: opens the menu bar
    QAction* check_list = nullptr;
    QMenu* service_menu_ = nullptr;
    std::unique_ptr<CheckCommand> check_;
    QAction* show_lengths = nullptr;
    QAction* save_as = nullptr;
    QAction* repair_paths = nullptr;
    QAction* open_other = nullptr;  // beyond the design: other formats' dialog
    std::unique_ptr<RepairCommand> repair_;
    std::unique_ptr<qt_toolkit::QtMenuEntry> findByNameEntry_;
    std::unique_ptr<qt_toolkit::QtMenuEntry> findNextEntry_;
    // The one About window while it is open; it deletes itself on close.
    QPointer<AboutWindow> aboutWindow_;
    // What the last completed load showed, for the windows of "Сервис".
    std::shared_ptr<const playlist::PlaylistRows> loadedRows_;
    QString loadedPath_;
    std::shared_ptr<const entries::PlaylistEntries> loadedEntries_;  // read by the load
    std::optional<entries::FileStamp> loadedStamp_;                 // the file's then
    // No parent, so that it may go behind this window; deleted with it.
    QPointer<LengthsWindow> lengthsWindow_;
    std::unique_ptr<SaveAsCommand> saveCommand_;
};

}  // namespace korvelin::ui
