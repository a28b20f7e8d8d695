/*
 * Measures path repair on a made tree of empty files, each stage timed by itself. The tree is
 * listed once for its memory, then listed again in turn with find; the first listing is kept and
 * serves both matchings. The old paths are the tree's own relative paths under another root, so
 * the names agree while the folders above differ. The last part goes from playlist text through
 * reading, checking, matching and planning to the written bytes, each step using the one before.
 * Results go to stdout as key=value lines, and a failed setup or count ends the run with 1.
 */
#include "relocate_bench.h"

#include "load_harness.h"

#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "formats/pls.h"
#include "repair/path_repair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace korvelin::bench {

namespace {

constexpr long kFilesPerFolder = 100;
constexpr long kFoldersPerGroup = 100;

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone. For an even count it gives the upper
// of the middle two: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// group/folder/file names of the n-th file, below a root.
QByteArray relativePath(long n) {
    // File 12345 is in folder 123 of group 1: g001/d00123/track-0012345.mp3. The number runs
    // through the whole tree, so no two files share a name.
    const long folder = n / kFilesPerFolder;
    char path[96];
    std::snprintf(path, sizeof path, "g%03ld/d%05ld/track-%07ld.mp3", folder / kFoldersPerGroup,
                  folder, n);
    return path;
}

bool makeTree(const QByteArray& root, long files) {
    for (long n = 0; n < files; ++n) {
        const QByteArray path = root + '/' + relativePath(n);
        // A folder is made when its first file comes up, which needs n to ascend from 0. If it
        // cannot be made, the open below fails and ends the work.
        if (n % kFilesPerFolder == 0)
            QDir().mkpath(QFile::decodeName(path.first(path.lastIndexOf('/'))));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The whole process of find piped into wc, as a person would time it.
long findCount(const QString& root, double& ms) {
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    // The root is handed over as $1, with the second "sh" as $0, so blanks or quotes in the path
    // need no escaping.
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("find \"$1\" -type f | wc -l"),
                 QStringLiteral("sh"), root});
    // -1 waits without a limit; the default would give up after 30 seconds and cut short the
    // timing of a large tree.
    shell.waitForFinished(-1);
    ms = msSince(timer);
    // A shell that did not start leaves no output, which reads as 0 and fails the caller's
    // comparison with the number of files.
    return shell.readAllStandardOutput().trimmed().toLong();
}

}  // namespace

int relocateVersusFind(int runs, long files) {
    // Removes the tree with everything in it when the function returns, on the early returns too.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvelin-relocate-bench-XXXXXX"));
    const QByteArray root = QFile::encodeName(dir.filePath(QStringLiteral("tree")));
    QElapsedTimer timer;
    timer.start();
    if (!dir.isValid() || !makeTree(root, files)) {
        std::fputs("could not make the tree\n", stderr);
        return 1;
    }
    // Rounds the folder count up: 250 files make (250 + 99) / 100 = 3 folders.
    std::printf("files=%ld\nfolders=%ld\nmake_ms=%.0f\n", files,
                (files + kFilesPerFolder - 1) / kFilesPerFolder, msSince(timer));

    // The memory the listing holds, on the process's first listing: the
    // resident size it adds, and the bytes of what it keeps.
    const long before = currentRssKib();
    // Must stay ahead of other listings: a later one could reuse memory the allocator already
    // holds, and the resident size would hardly grow. The shared tree lives on for the matching
    // below.
    auto tree = std::make_shared<const repair::FileTree>(*repair::listTrees({root}));
    const long withTree = currentRssKib();
    // Counts capacity, not size, so that room reserved but not filled is included.
    std::size_t kept = tree->files.capacity() * sizeof(repair::TreeFile) +
                       static_cast<std::size_t>(tree->names.capacity());
    for (const QByteArray& folder : tree->folders)
        kept += sizeof(QByteArray) + static_cast<std::size_t>(folder.capacity()) + 24;
    std::printf("listing_rss_mib=%.1f\nlisting_bytes_mib=%.1f\n",
                static_cast<double>(withTree - before) / 1024.0,
                static_cast<double>(kept) / (1024.0 * 1024.0));

    // One round of each first, so that both meet a warm cache; then in turn.
    double findMs = 0;
    // Both counts must equal the number of files made, so that a listing that missed some is not
    // timed as a fast one.
    if (findCount(QFile::decodeName(root), findMs) != files ||
        tree->files.size() != static_cast<std::size_t>(files)) {
        std::fputs("the listing or find counted wrong\n", stderr);
        return 1;
    }
    std::vector<double> listing, find;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        // The result lives to the end of the round, so freeing it is not part of the time taken on
        // the next line.
        const std::optional<repair::FileTree> again = repair::listTrees({root});
        listing.push_back(msSince(timer));
        findCount(QFile::decodeName(root), findMs);
        find.push_back(findMs);
    }
    // A ratio below 1 means that the listing took less time than find.
    std::printf("list_ms=%.1f\nfind_wc_ms=%.1f\nratio=%.2f\n", median(listing), median(find),
                median(listing) / median(find));

    // The matching of every file's old path, the index built first.
    std::vector<repair::Target> targets(static_cast<std::size_t>(files));
    for (long n = 0; n < files; ++n) {
        targets[static_cast<std::size_t>(n)].entry = static_cast<std::size_t>(n);
        // Only the part before the relative path differs from the tree, so each target's file name
        // occurs once in the listing.
        targets[static_cast<std::size_t>(n)].oldPath = "/media/old/" + relativePath(n);
    }
    timer.restart();
    const repair::SearchResult result = repair::matchTargets(targets, tree);
    // Taken before the matches are counted, so that the count is not timed.
    const double matchMs = msSince(timer);
    const long found =
        std::count_if(result.matches.begin(), result.matches.end(),
                      [](const auto& m) { return m.kind == repair::MatchKind::ByName; });
    std::printf("match_ms=%.1f\nmatched=%ld\n", matchMs, found);

    // The plan the window shows after the search, for a playlist of those entries.
    QByteArray pls = "[playlist]\n";
    for (long n = 0; n < files; ++n)
        pls += "File" + QByteArray::number(n + 1) + "=/media/old/" + relativePath(n) + '\n';
    repair::RepairInput input;
    input.playlistFolder = dir.path();
    input.entries = std::make_shared<const entries::PlaylistEntries>(entries::readEntries(pls));
    input.check = std::make_shared<const entries::CheckResult>(
        *entries::checkPlaylist(*input.entries, input.playlistFolder));
    // These targets come from the check's result, not from the hand-made list above. They are
    // matched before the timer restarts, so plan_ms covers planRepair alone.
    const std::vector<repair::Target> fromCheck = repair::repairTargets(input);
    const repair::SearchResult search = repair::matchTargets(fromCheck, tree);
    timer.restart();
    const repair::RepairPlan plan =
        repair::planRepair(input, fromCheck, &search, {}, input.playlistFolder);
    const double planMs = msSince(timer);
    timer.restart();
    const QByteArray written =
        repair::writeRepaired(input, plan, formats::pls(), input.playlistFolder);
    // The write time is read here, straight after the writing. The peak covers the whole process
    // so far, the earlier listings and matchings included.
    std::printf("plan_ms=%.1f\nplan_found=%lld\nwrite_ms=%.1f\npeak_rss_kib=%ld\n", planMs,
                static_cast<long long>(plan.found), msSince(timer), peakRssKib());
    return written.isEmpty() ? 1 : 0;
}

}  // namespace korvelin::bench
