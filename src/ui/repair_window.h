#pragma once

#include "background_work.h"
#include "repair/path_repair.h"
#include "toolkit/toolkit.h"

#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace korvelin::qt_toolkit {
class RepairModel;
}

namespace korvelin::ui {

// "Исправление путей — NAME": the entries whose files are missing or of
// another system, what a search, a rewritten beginning and the options make of
// them, and the mended playlist saved as a new file. Esc and "Закрыть" close
// it; it deletes itself when closed.
class RepairWindow : public QWidget {
    Q_OBJECT
  public:
    // Without a toolkit the window uses the real Qt boxes and dialogs, over itself.
    RepairWindow(toolkit::Toolkit* toolkit, QWidget* parent);
    ~RepairWindow() override;

    // The checked entries of the playlist at playlistPath (absolute), read by
    // a load when the file had loadedStamp: a save over the file once it has
    // changed since is refused, as what changed would be lost.
    void setInput(repair::RepairInput input, const QString& playlistPath,
                  std::optional<entries::FileStamp> loadedStamp = std::nullopt);
    const repair::RepairPlan* plan() const { return plan_.get(); }
    bool isSearching() const { return search_.isRunning(); }
    // A large playlist's plan is being made beside the window.
    bool isPlanning() const { return planning_.isRunning(); }
    bool isSaving() const { return saving_.isRunning(); }
    toolkit::Toolkit& toolkit() const { return toolkit_; }

  public Q_SLOTS:
    void chooseFolder();
    // Lists the folder in "Где искать:" off the window's thread.
    void searchFolder();
    // Offers the candidates of the current ambiguous row.
    void chooseCandidate();
    // Asks for the new file, then plans and writes it beside the window.
    void saveRepaired();
    void stopSearch();
    // Cancels a save that has not written yet.
    void stopSave();

  Q_SIGNALS:
    // Enter on a row that is not ambiguous: the entry numbered so.
    void entryChosen(qint64 entry);
    // The loaded file was replaced and should be loaded again.
    void loadedFileReplaced(const QString& path);

  private:
    void createControls();
    repair::RepairSettings settings() const;
    void replan();
    void showPlan(std::shared_ptr<const repair::RepairPlan> plan);
    void rowActivated(int row);
    void finishSearch(std::shared_ptr<repair::SearchResult> result);
    void updateProgress();
    void closeProgress();
    void finishSave(const QString& reason, const QString& path, bool overLoaded);
    // The save dialog's check of a name: the path to write, or empty to ask
    // again; planned gets the plan the question over the loaded file told of.
    QString checkTarget(const QString& chosen, const QString& filter,
                        const formats::Format*& format,
                        std::shared_ptr<const repair::RepairPlan>& planned);

    std::unique_ptr<toolkit::Toolkit> ownToolkit_;
    toolkit::Toolkit& toolkit_;
    repair::RepairInput input_;
    std::shared_ptr<const std::vector<repair::Target>> targets_ =
        std::make_shared<const std::vector<repair::Target>>();
    QString playlistPath_;
    std::optional<entries::FileStamp> loadedStamp_;
    std::shared_ptr<const repair::SearchResult> found_;
    std::map<std::size_t, QByteArray> chosen_;
    std::shared_ptr<const repair::RepairPlan> plan_;

    QLabel* summary = nullptr;
    QLineEdit* folder = nullptr;
    QPushButton* chooseFolderButton = nullptr;
    QPushButton* searchButton = nullptr;
    QLineEdit* replaceFrom = nullptr;
    QLineEdit* replaceTo = nullptr;
    QRadioButton* pathsAsWritten = nullptr;
    QRadioButton* pathsRelative = nullptr;
    QRadioButton* pathsAbsolute = nullptr;
    QCheckBox* dropMissing = nullptr;
    QCheckBox* dropRepeats = nullptr;
    QTableView* rows = nullptr;
    qt_toolkit::RepairModel* model = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

    QProgressDialog* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* typing_ = nullptr;
    QProgressDialog* saveProgress_ = nullptr;
    // The search and the save count no steps: their dialogs show work going on.
    WorkProgress noSteps_;
    std::shared_ptr<repair::ListingProgress> listing_;
    // Last, so that their threads are joined first.
    BackgroundWork planning_;
    BackgroundWork saving_;
    BackgroundWork search_;
};

}  // namespace korvelin::ui
