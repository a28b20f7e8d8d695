#pragma once

// The playlist check: where each entry's file is, whether something is there
// (only stat: no listed file is opened, read or run, no address contacted),
// which entries repeat, and everything the reading found, in line order.

#include "findings.h"
#include "playlist/line_reading.h"
#include "playlist_entries.h"
#include "text_pool.h"

#include <sys/stat.h>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvelin::entries {

enum class LineEnds { None, Lf, CrLf, Cr, Mixed };

struct CheckResult {
    std::int64_t entries = 0;
    std::int64_t filesPresent = 0;     // local paths with something that is not a folder
    std::int64_t filesMissing = 0;     // local paths with nothing, a folder, or refused
    std::int64_t addresses = 0;        // streams and other addresses
    std::int64_t otherSystem = 0;      // paths of another system
    std::int64_t repeats = 0;          // entries repeating an earlier one
    std::int64_t readDifferently = 0;  // findings of what other players read otherwise
    std::int64_t findingCount = 0;     // all findings, kept in findings or handed on
    playlist::TextEncoding encoding = playlist::TextEncoding::Utf8;
    LineEnds lineEnds = LineEnds::None;
    FindingList findings;  // in line order
    TextPool texts;        // the findings' details
    // The list's number of each finding's entry's track, for the report to
    // name the row a person sees: 0 when the list shows the entry in no row;
    // empty when not known (numberInList).
    std::vector<std::int32_t> listTracks;

    QString detail(const Finding& finding) const { return texts.text(finding.detail); }
    std::int32_t listTrack(std::size_t finding) const {
        return finding < listTracks.size() ? listTracks[finding] : 0;
    }
};

// The summary at the top of the report, one line each: "Записей: N" ...
// "Концы строк: LF". Given the number of tracks the list shows, the line
// "Треков в списке: N" follows the entries' count, since the two may differ.
QStringList summaryLines(const CheckResult& result,
                         std::optional<std::int32_t> listTracks = std::nullopt);

// done of total steps; may be called on any worker thread, never two at once.
using CheckProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// How the check asks the file system about a path, with stat's signature: a
// stand-in shows what a file system that does not answer does to the check.
using StatCall = std::function<int(const char* path, struct stat* info)>;

struct CheckOptions {
    int threads = 0;  // 0 picks from the machine
    // Looked at before every entry: a cancelled check asks nothing more.
    const std::atomic<bool>* cancel = nullptr;
    CheckProgress progress;
    StatCall stat;  // empty: the system's
};

// Checks entries read from a playlist in playlistFolder (absolute), on worker
// threads. None when cancelled; std::bad_alloc when memory runs out. A worker
// held in a stat that does not return holds the call up: a window runs it on
// a thread it can leave behind.
std::optional<CheckResult> checkPlaylist(const PlaylistEntries& entries,
                                         const QString& playlistFolder,
                                         const CheckOptions& options = {});

// Takes each finding in line order with its detail's bytes, which last only
// for the call; finding.detail means nothing there.
using FindingSink = std::function<void(const Finding& finding, QByteArrayView detail)>;

// The same check, handing the findings to sink as they are made instead of
// keeping them: the result holds the counts, no findings. What a shell prints
// needs no more, and a playlist of many short entries finds far more than its
// bytes.
std::optional<CheckResult> checkPlaylist(const PlaylistEntries& entries,
                                         const QString& playlistFolder, const FindingSink& sink,
                                         const CheckOptions& options = {});

}  // namespace korvelin::entries
