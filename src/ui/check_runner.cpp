/*
 * Checks the loaded playlist on a worker and hands the outcome back through a signal. start()
 * gives the worker its own copies of the request and the job; the closure the worker returns puts
 * the outcome in outcome_ and then emits finished(), whose receiver takes it out. The work itself
 * fills one CheckOutcome step by step, the marked rows last, because they are looked up through
 * the fields set before them.
 */
#include "check_runner.h"

#include <QMetaObject>

#include <algorithm>
#include <new>
#include <utility>

namespace korvelin::ui {

namespace {

bool marksMissingFile(entries::FindingKind kind) {
    return kind == entries::FindingKind::FileNotFound ||
           kind == entries::FindingKind::FolderNotFile || kind == entries::FindingKind::NoAccess;
}

// The rows of the entries whose files are missing or refused, each once.
void findMarks(CheckOutcome& out) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;  // row, finding
    const entries::FindingList& findings = out.result->findings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (!marksMissingFile(findings[i].kind))
            continue;
        if (const std::optional<std::size_t> row = out.rowOfEntry(findings[i].entry))
            marks.emplace_back(static_cast<std::uint32_t>(*row), static_cast<std::uint32_t>(i));
    }
    // Pairs sort by row, then by finding, so unique() keeps a row's first finding: (4,7), (2,3),
    // (4,1) end as (2,3), (4,1).
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                marks.end());
    // The two vectors stay parallel: markFindings[i] indexes the finding that marks markedRows[i].
    out.markedRows.reserve(marks.size());
    out.markFindings.reserve(marks.size());
    for (const auto& [row, finding] : marks) {
        out.markedRows.push_back(row);
        out.markFindings.push_back(finding);
    }
}

}  // namespace

std::int32_t CheckOutcome::listTrackOfEntry(std::int64_t entry) const {
    if (!tracks || !entries || entry <= 0)
        return 0;
    const std::int32_t track = entries::listTrackOfEntry(*entries, entry);
    // A number past the last name counts as not shown: with 10 names, track 11 gives 0.
    return track <= tracks->count() ? track : 0;
}

std::optional<std::size_t> CheckOutcome::rowOfEntry(std::int64_t entry) const {
    const std::int32_t track = listTrackOfEntry(entry);
    if (track <= 0)
        return std::nullopt;
    return tracks->row(track);
}

CheckOutcome runCheck(const CheckRequest& request, const std::atomic<bool>& cancel,
                      WorkProgress& progress) {
    return runCheckWithStat(request, cancel, progress, {});
}

CheckOutcome runCheckWithStat(const CheckRequest& request, const std::atomic<bool>& cancel,
                              WorkProgress& progress, const entries::StatCall& stat) {
    CheckOutcome out;
    try {
        if (!request.entries)
            return out;
        out.tracks = request.tracks;
        entries::CheckOptions options;
        options.cancel = &cancel;
        options.progress = [&progress](std::int64_t done, std::int64_t total) {
            progress.setSteps(done, total);
        };
        options.stat = stat;
        std::optional<entries::CheckResult> result =
            entries::checkPlaylist(*request.entries, request.folder, options);
        // Cancel is read again after the check returns, so a stop that came too late to interrupt
        // it still drops the result. The fresh outcome has neither result nor error.
        if (!result || cancel.load())
            return {};
        // Must precede findMarks(): rowOfEntry() finds no row while entries is null.
        out.entries = request.entries;
        if (out.tracks)
            result->listTracks = entries::numberInList(result->findings, *out.entries);
        out.result = std::make_shared<const entries::CheckResult>(std::move(*result));
        findMarks(out);
    } catch (const std::bad_alloc&) {
        // Clears what was already filled in, so an error never comes with half a result.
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
    // A check left behind keeps writing to its own progress.
    progress_ = std::make_shared<WorkProgress>();
    // The job and the progress are captured by value, so the worker doesn't touch members that a
    // later start() replaces; only the returned closure uses this.
    work_.start([this, request, job = job_, progress = progress_](const std::atomic<bool>& cancel) {
        auto outcome = std::make_shared<CheckOutcome>(job(request, cancel, *progress));
        // Run on the runner's thread, only while it still waits for this check.
        return [this, outcome] {
            // Stored before the signal, since a receiver may call takeOutcome() at once.
            outcome_ = std::move(*outcome);
            Q_EMIT finished();
        };
    });
}

void CheckRunner::stop() {
    work_.stop();
}

}  // namespace korvelin::ui
