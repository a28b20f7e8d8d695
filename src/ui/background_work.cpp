/*
 * Runs one piece of work at a time on a worker thread and hands its result back to the thread that
 * owns the object. start() launches the work, the worker stores a delivery under the mutex and
 * queues deliver(), and deliver() joins the thread and runs the delivery if its run number is
 * still current. WorkProgress carries the counters between the threads, and a timer in the
 * progress dialog reads them.
 */
#include "background_work.h"

#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace korvelin::ui {

namespace {

constexpr int kPollMs = 100;

}  // namespace

void BackgroundWork::start(Work work) {
    // The old worker must be gone before cancel_ is cleared, or it would miss its cancel;
    // assigning over a joinable std::thread would also end the program.
    stop();
    cancel_ = false;
    // The worker keeps its own copy, so run_ itself is used on the owner's thread alone. The first
    // start() gets 2, as stop() has counted to 1, and 0 stays free to mean "taken".
    const std::uint64_t run = ++run_;
    worker_ = std::thread([this, run, work = std::move(work)] {
        Delivery delivery = work(cancel_);
        {
            const std::lock_guard lock(finishedMutex_);
            finishedRun_ = run;
            finished_ = std::move(delivery);
        }
        // Queued by name, to this object: the event carries nothing the worker
        // wrote, and it is dropped with the object.
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
}

void BackgroundWork::deliver() {
    Delivery delivery;
    {
        const std::lock_guard lock(finishedMutex_);
        // Stopped or started again meanwhile, or already delivered.
        if (finishedRun_ != run_)
            return;
        finishedRun_ = 0;
        delivery = std::exchange(finished_, nullptr);
    }
    // The delivery runs after the join and outside the lock, so it may call start() itself: stop()
    // takes the same mutex and would otherwise deadlock.
    worker_.join();
    if (delivery)
        delivery();
}

void BackgroundWork::stop() {
    ++run_;
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    // Cleared only after the join, since until then the worker could still store its delivery. A
    // deliver() call still in the queue then finds 0 and returns.
    const std::lock_guard lock(finishedMutex_);
    finishedRun_ = 0;
    finished_ = nullptr;
}

void WorkProgress::reset() {
    reading.bytesRead = 0;
    reading.bytesTotal = 0;
    stepsDone = 0;
    stepsTotal = 0;
}

// Relaxed order is enough, as the counters guard no other data. A poll that sees the new total
// with the old count is merely off until the next one.
void WorkProgress::setSteps(std::int64_t done, std::int64_t total) {
    stepsTotal.store(total, std::memory_order_relaxed);
    stepsDone.store(done, std::memory_order_relaxed);
}

// With a readingShare of 0.5, a file read halfway gives 250; once steps are set, 50 of 200 give
// 0.5 + 0.5 * 0.25, shown as 625. An unknown total counts as no progress, and a count past its
// total as the full part.
int WorkProgress::shown(double readingShare) const {
    const auto part = [](std::int64_t done, std::int64_t total) {
        return total > 0 ? static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) /
                               static_cast<double>(total)
                         : 0.0;
    };
    const std::int64_t steps = stepsTotal.load(std::memory_order_relaxed);
    const double done =
        steps > 0 ? readingShare +
                        (1 - readingShare) * part(stepsDone.load(std::memory_order_relaxed), steps)
                  : readingShare * part(reading.bytesRead.load(std::memory_order_relaxed),
                                        reading.bytesTotal.load(std::memory_order_relaxed));
    return static_cast<int>(done * kProgressScale);
}

QProgressDialog* openProgressDialog(QWidget& window, const QString& objectName,
                                    const QString& title, const QString& text,
                                    const WorkProgress& progress, double readingShare) {
    auto* dialog = new QProgressDialog(text, QStringLiteral("Отмена"), 0, kProgressScale, &window);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    QString name = text;
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    dialog->setAccessibleName(name);
    // Otherwise the dialog would reset and hide itself on reaching the maximum, before the work's
    // owner closes it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::NonModal);
    // The title bar holds the title beside the window manager's icon and
    // buttons, in a font that may be bolder than the window's.
    const QFontMetrics metrics(dialog->font());
    // A title 200 pixels wide in a font 16 high asks for 250 + 128 = 378 pixels.
    dialog->setMinimumWidth(
        std::max({dialog->sizeHint().width(),
                  metrics.horizontalAdvance(title) * 5 / 4 + 8 * metrics.height(),
                  30 * metrics.averageCharWidth()}));
    dialog->setValue(0);
    dialog->setMinimumDuration(500);

    auto* poll = new QTimer(dialog);
    // closeProgressDialog finds the timer by this name. The timer holds progress by reference, so
    // progress must live until then.
    poll->setObjectName(QStringLiteral("progress_poll"));
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, &progress, readingShare] {
        dialog->setValue(progress.shown(readingShare));
    });
    poll->start(kPollMs);
    return dialog;
}

void closeProgressDialog(QProgressDialog*& dialog, QObject* receiver) {
    if (dialog) {
        // The progress it follows may go before the dialog is deleted.
        delete dialog->findChild<QTimer*>(QStringLiteral("progress_poll"));
        dialog->disconnect(receiver);
        dialog->hide();
        // Deleted later because the call may come from one of the dialog's own signals.
        dialog->deleteLater();
    }
    dialog = nullptr;
}

}  // namespace korvelin::ui
