#pragma once

// Long commands of the window, off its thread: one piece of work at a time on a
// thread of its own, and the progress dialog that shows it and can cancel it.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class QProgressDialog;
class QWidget;

namespace korvelin::ui {

class BackgroundWork : public QObject {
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
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::uint64_t run_ = 0;  // deliveries of earlier runs are dropped
};

// The progress dialog of long work over a window, named for tests and screen
// readers: it appears after half a second, leaves the window usable (a command
// there stops the work) and cancels with "Отмена".
QProgressDialog* openProgressDialog(QWidget& window, const QString& objectName, const QString& text,
                                    const QString& accessibleName, const QString& title);
// Closes such a dialog, if any, without its cancel reaching the receiver.
void closeProgressDialog(QProgressDialog*& dialog, QObject* receiver);

}  // namespace korvelin::ui
