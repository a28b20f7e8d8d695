#pragma once

#include "background_work.h"
#include "entries/track_entry_join.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "playlist/playlist_data.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvelin::ui {

// What to check: the loaded playlist's entries, and what the list shows of them.
struct CheckRequest {
    QString path;    // absolute
    QString folder;  // the folder relative paths are taken from
    std::shared_ptr<const entries::PlaylistEntries> entries;  // read by the load
    std::shared_ptr<const playlist::TrackNames> tracks;       // the list's tracks of that load
};

// What a check found. With neither a result nor an error it was cancelled.
struct CheckOutcome {
    std::shared_ptr<const entries::CheckResult> result;
    std::shared_ptr<const entries::PlaylistEntries> entries;
    QString error;  // the message of a failed check
    std::shared_ptr<const playlist::TrackNames> tracks;
    // The rows whose entries' files are missing, folders or refused to the
    // check, ascending, and the finding of each.
    std::vector<std::uint32_t> markedRows;
    std::vector<std::uint32_t> markFindings;

    // The list's track of an entry, 0 when the list shows it in no row.
    std::int32_t listTrackOfEntry(std::int64_t entry) const;
    // The list row that shows an entry, none when the list shows it in no row.
    std::optional<std::size_t> rowOfEntry(std::int64_t entry) const;
};

// The work of a check, on a worker thread: it polls cancel and reports its
// progress, the entries checked.
using CheckJob = std::function<CheckOutcome(
    const CheckRequest& request, const std::atomic<bool>& cancel, WorkProgress& progress)>;

// The real work: the check of the loaded entries, which asks the file system
// about each path now, with the list's number of each finding's entry, and
// the rows to mark.
CheckOutcome runCheck(const CheckRequest& request, const std::atomic<bool>& cancel,
                      WorkProgress& progress);
// The same, asking the file system through stat, which stands in for the system's.
CheckOutcome runCheckWithStat(const CheckRequest& request, const std::atomic<bool>& cancel,
                              WorkProgress& progress, const entries::StatCall& stat);

// Runs one check at a time on a thread of its own and hands the outcome back
// on the thread of the window that owns the runner. Stopping never waits: a
// check held in a stat is left behind and its outcome dropped.
class CheckRunner : public QObject {
    Q_OBJECT
  public:
    explicit CheckRunner(QObject* parent = nullptr);
    ~CheckRunner() override;

    // Replaces the work, for tests.
    void setJob(CheckJob job) { job_ = std::move(job); }
    // Starts a check; one that runs is stopped first.
    void start(const CheckRequest& request);
    // Cancels a running check at once; its outcome is dropped.
    void stop();
    bool isRunning() const { return work_.isRunning(); }
    // What the running or last check reported; another object after start().
    const WorkProgress& progress() const { return *progress_; }
    // The outcome of the check that finished last.
    CheckOutcome takeOutcome() { return std::move(outcome_); }

  Q_SIGNALS:
    // A check ended by itself, with any outcome; never after stop().
    void finished();

  private:
    CheckJob job_ = runCheck;
    // Each run its own, shared with its worker, which may outlive the runner.
    std::shared_ptr<WorkProgress> progress_ = std::make_shared<WorkProgress>();
    CheckOutcome outcome_;
    BackgroundWork work_;
};

}  // namespace korvelin::ui
