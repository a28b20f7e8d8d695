#pragma once

#include "background_work.h"
#include "entries/playlist_export.h"
#include "formats/format.h"
#include "toolkit/toolkit.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace korvelin::ui {

// What a save writes from: the loaded file, the entries its load read and its
// stamp then.
struct LoadedSource {
    QString path;
    std::shared_ptr<const entries::PlaylistEntries> entries;
    std::optional<entries::FileStamp> stamp;
};

// The command "Сохранить как...": asks for the new file, then writes the
// loaded entries off the window's thread, with a progress dialog that can
// cancel; a failure is said once the work is done.
class SaveAsCommand : public QObject {
    Q_OBJECT
  public:
    // The work, replaceable for tests: the Russian reason it failed, or empty.
    // It may throw std::bad_alloc: that is said as memory running out. It
    // may follow a reading in `reading`.
    using Job = std::function<QString(
        const LoadedSource& source, const QString& target, const formats::Format& format,
        const std::atomic<bool>& cancel, entries::ReadProgress& reading)>;

    SaveAsCommand(toolkit::Toolkit& toolkit, QWidget& mainWindow);
    ~SaveAsCommand() override;

    // Saves the loaded playlist; nothing while a save runs or with no entries.
    void start(const LoadedSource& loaded);
    // Cancels a running save and waits for it: what was at the new name stays.
    void stop();
    bool isRunning() const { return work_.isRunning(); }
    // The file a running save writes.
    const QString& target() const { return target_; }
    void setJob(Job job) { job_ = std::move(job); }
    // What the running or last save reported.
    const WorkProgress& progress() const { return progress_; }

  Q_SIGNALS:
    // A save ended by itself, saved or not; never after stop().
    void finished();
    // The loaded file was saved over: what the window shows is no longer on the disk.
    void loadedFileReplaced();

  private:
    // The new file's path and format, asked of the user; empty when cancelled.
    QString askTarget(const LoadedSource& loaded, const formats::Format*& format);
    // The save dialog's check of a chosen name: the path, or empty to stay there.
    QString checkTarget(const QString& chosen, const QString& filter, const LoadedSource& loaded,
                        const formats::Format*& format);
    void finish(const QString& error, bool overLoaded);

    toolkit::Toolkit& toolkit_;
    QWidget& mainWindow_;
    Job job_;
    QProgressDialog* dialog_ = nullptr;
    WorkProgress progress_;
    QString target_;
    BackgroundWork work_;  // last, so that its thread is joined first
};

}  // namespace korvelin::ui
