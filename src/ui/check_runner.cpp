#include "check_runner.h"

#include <QMetaObject>

#include <new>

namespace korvelin::ui {

CheckOutcome runCheck(const CheckRequest& request, const std::atomic<bool>& cancel,
                      const entries::CheckProgress& progress) {
    CheckOutcome out;
    try {
        entries::EntriesLoad load = entries::readEntriesFile(request.path, &cancel);
        if (!load.entries) {
            out.error = load.error;
            return out;
        }
        out.stamp = load.stamp;
        // Read apart from the entries: they agree only when the file stayed as it was.
        out.titleLines = entries::readTitleLinesFile(request.path, &cancel);
        if (entries::fileStamp(request.path) != std::optional(load.stamp))
            out.titleLines.reset();
        entries::CheckOptions options;
        options.cancel = &cancel;
        options.progress = progress;
        std::optional<entries::CheckResult> result =
            entries::checkPlaylist(*load.entries, request.folder, options);
        if (!result || cancel.load())
            return {};
        out.result = std::make_shared<const entries::CheckResult>(std::move(*result));
        out.entries = std::make_shared<const entries::PlaylistEntries>(std::move(*load.entries));
    } catch (const std::bad_alloc&) {
        out = {};
        out.error = QStringLiteral("Не хватает памяти, чтобы проверить список.");
    }
    return out;
}

CheckRunner::CheckRunner(QObject* parent) : QObject(parent) {}

CheckRunner::~CheckRunner() {
    stop();
}

void CheckRunner::start(const CheckRequest& request) {
    stop();
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    const std::uint64_t run = ++run_;
    worker_ = std::thread([this, run, request, job = job_] {
        const entries::CheckProgress progress = [this](std::int64_t done, std::int64_t total) {
            total_.store(total, std::memory_order_relaxed);
            done_.store(done, std::memory_order_relaxed);
        };
        auto outcome = std::make_shared<CheckOutcome>(job(request, cancel_, progress));
        // Queued to this object: dropped with it, and by a later run or a stop.
        QMetaObject::invokeMethod(
            this,
            [this, run, outcome] {
                if (run != run_)
                    return;
                worker_.join();
                outcome_ = std::move(*outcome);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void CheckRunner::stop() {
    if (!worker_.joinable())
        return;
    cancel_ = true;
    worker_.join();
    ++run_;
}

}  // namespace korvelin::ui
