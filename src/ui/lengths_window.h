#pragma once

#include "entries/length_bins.h"
#include "toolkit/toolkit.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvelin::playlist {
class PlaylistRows;
}

namespace korvelin::ui {

class LengthHistogram;

// "Длительности треков — NAME": the histogram of the loaded list's track lengths, its
// bins as a table, the five longest and five shortest tracks, and the picture
// saved as PNG. Modeless, a window of its own that the main window may cover
// (it opens over it); Esc closes it.
class LengthsWindow : public QDialog {
    Q_OBJECT
  public:
    // toolkit shows the boxes and the save dialog; the window has no parent,
    // since a window manager keeps a child window above its parent.
    explicit LengthsWindow(toolkit::Toolkit& toolkit);

    // Shows a load's lengths; the window keeps the rows for the track titles,
    // and the folder and name of the loaded file suggest where the picture goes.
    void setPlaylist(std::shared_ptr<const playlist::PlaylistRows> rows,
                     const QString& playlistPath);

    LengthHistogram* histogram() const { return histogram_; }
    // The saved picture's title line: the file's name and its tracks.
    QString pictureTitle() const;

  Q_SIGNALS:
    // A track of the longest or shortest was clicked or taken with Enter.
    void trackChosen(std::int32_t track);

  public Q_SLOTS:
    void savePicture();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void createControls();
    void fillTracks(QTreeWidget* list, const std::vector<entries::TrackLength>& tracks);
    void fillBins();
    void chooseTrack(QTreeWidgetItem* item);

    toolkit::Toolkit& toolkit_;
    std::shared_ptr<const playlist::PlaylistRows> rows_;
    QString playlistPath_;
    entries::LengthOverview overview_;

    LengthHistogram* histogram_ = nullptr;
    QLabel* uncounted_ = nullptr;
    QTableWidget* binTable_ = nullptr;
    QTreeWidget* longest_ = nullptr;
    QTreeWidget* shortest_ = nullptr;
    QPushButton* savePicture_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace korvelin::ui
