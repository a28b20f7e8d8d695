#include "background_work.h"

#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace korvelin::ui {

namespace {

constexpr int kPollMs = 100;

}  // namespace

// What a worker shares with its owner, held by both, so that a worker left
// behind never reaches an owner that is gone.
struct BackgroundWork::Run {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    BackgroundWork* owner = nullptr;  // none once stopped
    bool done = false;
    bool ended = false;  // the work has returned
    std::condition_variable endedChanged;
    Delivery delivery;
};

void BackgroundWork::start(Work work) {
    stop();
    auto run = std::make_shared<Run>();
    run->owner = this;
    run_ = run;
    std::thread([run, work = std::move(work)] {
        Delivery delivery = work(run->cancel);
        const std::lock_guard<std::mutex> lock(run->mutex);
        run->ended = true;
        run->endedChanged.notify_all();
        if (!run->owner)
            return;
        run->delivery = std::move(delivery);
        run->done = true;
        // Queued to the owner: dropped with it; a later run or a stop drops it too.
        QMetaObject::invokeMethod(run->owner, "deliver", Qt::QueuedConnection);
    }).detach();
}

void BackgroundWork::deliver() {
    if (!run_)
        return;
    Delivery delivery;
    {
        const std::lock_guard<std::mutex> lock(run_->mutex);
        if (!run_->done)
            return;  // posted by a run stopped since
        delivery = std::move(run_->delivery);
    }
    run_.reset();
    if (delivery)
        delivery();
}

void BackgroundWork::stop() {
    if (!run_)
        return;
    const std::shared_ptr<Run> run = std::move(run_);
    run->cancel = true;
    const std::lock_guard<std::mutex> lock(run->mutex);
    run->owner = nullptr;
}

void BackgroundWork::stopAndWait() {
    if (!run_)
        return;
    const std::shared_ptr<Run> run = std::move(run_);
    run->cancel = true;
    std::unique_lock<std::mutex> lock(run->mutex);
    run->owner = nullptr;
    run->endedChanged.wait(lock, [&run] { return run->ended; });
}

void WorkProgress::reset() {
    reading.bytesRead = 0;
    reading.bytesTotal = 0;
    stepsDone = 0;
    stepsTotal = 0;
}

void WorkProgress::setSteps(std::int64_t done, std::int64_t total) {
    stepsTotal.store(total, std::memory_order_relaxed);
    stepsDone.store(done, std::memory_order_relaxed);
}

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
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::NonModal);
    // The title bar holds the title beside the window manager's icon and
    // buttons, in a font that may be bolder than the window's.
    const QFontMetrics metrics(dialog->font());
    dialog->setMinimumWidth(
        std::max({dialog->sizeHint().width(),
                  metrics.horizontalAdvance(title) * 5 / 4 + 8 * metrics.height(),
                  30 * metrics.averageCharWidth()}));
    dialog->setValue(0);
    dialog->setMinimumDuration(500);

    auto* poll = new QTimer(dialog);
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
        dialog->deleteLater();
    }
    dialog = nullptr;
}

}  // namespace korvelin::ui
