#pragma once

// Mending a playlist's paths: which entries need it (the check's missing files
// and paths of another system), the moved files found in listed trees, the
// rewritten beginnings, the choice of relative or full paths, and the repaired
// playlist written through the export's writers. Nothing is changed in place.

#include "file_match.h"
#include "tree_listing.h"

#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "entries/playlist_export.h"
#include "formats/format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvelin::repair {

// What the repair works on: the entries of one reading and their check. Kept
// apart from how they were read, so that any source of entries will do.
struct RepairInput {
    std::shared_ptr<const entries::PlaylistEntries> entries;
    std::shared_ptr<const entries::CheckResult> check;
    QString playlistFolder;  // absolute
};

// An entry to mend: its index in the entries and the path it names, '/'
// between folders (a local path resolved, another system's as written).
struct Target {
    std::size_t entry = 0;
    QByteArray oldPath;
    bool otherSystem = false;
    // Of a playlist read as Windows-1251: the path in those bytes, which its
    // files may still be named in; empty when it is the same or has no such form.
    QByteArray windows1251Path;
};

std::vector<Target> repairTargets(const RepairInput& input);

// A search in some folders: the tree listed and each target's match.
struct SearchResult {
    std::shared_ptr<const FileTree> tree;
    std::vector<Match> matches;  // one for each target, in order
    // The beginning that explains the most files found by name, if any.
    std::optional<std::pair<QByteArray, QByteArray>> proposal;
};

// Lists the folders and matches the targets; none when cancelled.
std::optional<SearchResult> searchFolders(const std::vector<Target>& targets,
                                          const std::vector<QByteArray>& folders,
                                          const ListingOptions& options = {});
// The matching alone, on a listed tree.
SearchResult matchTargets(const std::vector<Target>& targets, std::shared_ptr<const FileTree> tree);

// The path with its beginning from replaced by to, when from is the path or a
// run of its whole first folder names ('\' counting as '/', a trailing '/'
// ignored); none otherwise.
std::optional<QByteArray> rewriteBeginning(QByteArrayView path, QByteArrayView from,
                                           QByteArrayView to);

// The pair of beginnings that turns the most old paths into their new ones
// (each pair made of whole folder names, the rest of both paths alike), the
// longest of equal ones; none when no pair has an old beginning below the root.
std::optional<std::pair<QByteArray, QByteArray>> proposeBeginning(
    const std::vector<std::pair<QByteArray, QByteArray>>& moves);

// The same counted a move at a time, on any number of counters merged later;
// order, the move's place, breaks the last ties.
class BeginningCounter {
  public:
    void add(QByteArrayView from, QByteArrayView to, std::size_t order);
    void merge(const BeginningCounter& other);
    std::optional<std::pair<QByteArray, QByteArray>> best() const;

  private:
    struct Count {
        int count = 0;
        QByteArray from, to;
        std::size_t order = 0;
    };
    std::unordered_map<std::uint64_t, Count> counts_;  // by the two beginnings' hash
};

enum class PathStyle { AsWritten, Relative, Absolute };

struct Replacement {
    QByteArray from, to;
};

struct RepairSettings {
    std::vector<Replacement> replacements;  // the first that applies counts
    PathStyle paths = PathStyle::AsWritten;
    bool dropMissing = false;
    bool dropRepeats = false;
    std::map<std::size_t, QByteArray> chosen;  // entry index: the file chosen by hand
};

enum class How : std::uint8_t {
    ByName,
    ByNameOtherCase,
    Rewritten,
    Chosen,
    Ambiguous,
    NotFound,
    PathStyle,  // only the way the path is written
    Repeat,
};

struct RepairRow {
    std::size_t entry = 0;  // index in the entries
    How how = How::NotFound;
    QString was;      // the file line's value
    QString becomes;  // as the new file writes it; empty when dropped
    bool dropped = false;
    std::size_t target = 0;      // in the targets, for ByName... NotFound
    std::int64_t repeatOf = 0;   // for Repeat: the number of the entry it repeats
    std::size_t candidates = 0;  // for Ambiguous
};

struct RepairPlan {
    std::vector<RepairRow> rows;  // in entry order
    std::int64_t targets = 0, found = 0, ambiguous = 0, notFound = 0;
    std::int64_t notFoundDropped = 0;  // of notFound, removed by the option
    // What goes into the copy of the entries: a file value for an entry
    // (relative to the playlist's folder or absolute), or its removal.
    std::vector<std::pair<std::size_t, QString>> files;
    std::vector<bool> dropped;

    // Nothing left missing or ambiguous in the new file.
    bool complete() const { return ambiguous == 0 && notFound == notFoundDropped; }
};

// The plan for a new file in targetFolder (absolute); search may be null.
RepairPlan planRepair(const RepairInput& input, const std::vector<Target>& targets,
                      const SearchResult* search, const RepairSettings& settings,
                      const QString& targetFolder);

// The column "Как" of a row.
QString howText(const RepairRow& row);

// Summary lines: the check's counts, and after a search what it found.
QStringList repairSummary(const RepairInput& input, const RepairPlan& plan,
                          const SearchResult* search);

// The bytes of the repaired playlist in targetFolder.
QByteArray writeRepaired(const RepairInput& input, const RepairPlan& plan,
                         const formats::Format& format, const QString& targetFolder);

// A path from the file system as the list shows names: UTF-8 when it is, else
// Windows-1251.
QString shownPath(QByteArrayView bytes);

}  // namespace korvelin::repair
