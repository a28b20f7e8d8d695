#pragma once

// Long commands of the window, off its thread: one piece of work at a time on a
// thread of its own, and the progress dialog that shows it and can cancel it.

#include "entries/playlist_entries.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QProgressDialog;
class QWidget;

namespace korvelin::ui {

class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    // What to do with a result, on the owner's thread.
    using Delivery = std::function<void()>;
    // The work itself, on the worker thread; it polls cancel.
    using Work = std::function<Delivery(const std::atomic<bool>& cancel)>;

    explicit BackgroundWork(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundWork() override { stop(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts the work, a running one stopped first; its delivery runs once it
    // is done, unless it was stopped or started again meanwhile.
    void start(Work work);
    // Cancels running work and waits for its thread; its delivery is dropped.
    void stop();
    // Also while a finished work's delivery waits to run.
    bool isRunning() const { return worker_.joinable(); }

  private:
    // Runs the delivery of the run that finished last, if it is the current one.
    Q_INVOKABLE void deliver();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::uint64_t run_ = 0;  // deliveries of earlier runs are dropped
    // The worker hands its delivery over here, not inside the queued call:
    // Qt's event queue locks in code the thread sanitizer does not see.
    std::mutex finishedMutex_;
    std::uint64_t finishedRun_ = 0;  // 0 once taken
    Delivery finished_;
};

// What long work has done, written from any thread: the bytes of the file it
// reads, then the steps of what it does with what it read.
struct WorkProgress {
    entries::ReadProgress reading;
    std::atomic<std::int64_t> stepsDone{0};
    std::atomic<std::int64_t> stepsTotal{0};  // 0 while there are none

    void reset();
    void setSteps(std::int64_t done, std::int64_t total);
    // Of kProgressScale: the reading fills readingShare of the bar, the steps
    // the rest.
    int shown(double readingShare) const;
};
constexpr int kProgressScale = 1000;

// The progress dialog of long work over a window, the same for every command:
// titled with the command's name, as wide as that title needs beside a window
// manager's buttons, named for tests and screen readers by its text. It
// appears once the work looks like taking more than half a second, follows
// progress, leaves the window usable (a command there stops the work) and
// cancels with "Отмена".
QProgressDialog* openProgressDialog(QWidget& window, const QString& objectName,
                                    const QString& title, const QString& text,
                                    const WorkProgress& progress, double readingShare);
// Closes such a dialog, if any, without its cancel reaching the receiver.
void closeProgressDialog(QProgressDialog*& dialog, QObject* receiver);

}  // namespace korvelin::ui
