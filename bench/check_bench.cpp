#include "check_bench.h"

#include "load_harness.h"

#include "entries/place_table.h"
#include "entries/playlist_check.h"
#include "entries/playlist_entries.h"
#include "entries/track_entry_join.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvelin::bench {

namespace {

constexpr std::int64_t kAbsentEntries = 1'000'000;
constexpr int kAbsentFolders = 1000;
constexpr std::int64_t kPresentEntries = 100'000;
constexpr int kPresentFolders = 100;

// A playlist beside the folders its entries name, and the absolute paths of
// those entries for the plain stat loop.
struct CheckSet {
    QString playlist;
    QString folder;
    std::vector<std::string> paths;
    std::int64_t missing = 0;  // entries whose file the check must not find
};

QTemporaryDir& checkDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvelin-check-bench-XXXXXX"));
    return dir;
}

// entries entries spread over folders folders (which exist), written
// relative to the playlist in folder; their files are made when present is set.
CheckSet makeSet(const QString& folder, std::int64_t entries, int folders, bool present) {
    CheckSet set;
    set.folder = folder;
    QDir().mkpath(set.folder);
    set.playlist = set.folder + QStringLiteral("/playlist.pls");
    set.paths.reserve(static_cast<std::size_t>(entries));
    const std::string base = QFile::encodeName(set.folder).toStdString() + '/';
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(set.folder + QStringLiteral("/d%1").arg(f, 4, 10, QLatin1Char('0')));
    QByteArray bytes = "[playlist]\n";
    bytes.reserve(static_cast<qsizetype>(entries) * 64);
    char relative[64];
    for (std::int64_t n = 1; n <= entries; ++n) {
        std::snprintf(relative, sizeof relative, "d%04d/track%07lld.mp3",
                      static_cast<int>(n % folders), static_cast<long long>(n));
        const QByteArray number = QByteArray::number(n);
        bytes += "File" + number + '=' + relative + "\nTitle" + number + "=Track " + number +
                 "\nLength" + number + "=245\n";
        set.paths.push_back(base + relative);
        if (present) {
            QFile file(QString::fromStdString(set.paths.back()));
            if (!file.open(QIODevice::WriteOnly))
                return {};
        }
    }
    bytes += "NumberOfEntries=" + QByteArray::number(entries) + "\nVersion=2\n";
    QFile file(set.playlist);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    set.missing = present ? 0 : entries;
    return set;
}

// Entry numbers of 16 digits or fewer, in no order. Crafted: the product of
// each with the golden-ratio constant has bits 32 to 49 clear, so that a hash
// of that product without a seed puts them all on one slot of a table of up
// to 2^18 slots. Otherwise: numbers as large, in a fixed pseudo-random order.
std::vector<std::int64_t> hostileNumbers(std::int64_t count, bool crafted) {
    std::uint64_t back = 0x9E3779B97F4A7C15ULL;  // its inverse modulo 2^64, by Newton steps
    for (int i = 0; i < 5; ++i)
        back *= 2 - 0x9E3779B97F4A7C15ULL * back;
    std::vector<std::int64_t> numbers;
    std::uint64_t random = 88172645463325252ULL;
    for (std::int64_t i = 1; i <= count; ++i) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        const std::uint64_t n = crafted ? static_cast<std::uint64_t>(i) * back : random;
        numbers.push_back(static_cast<std::int64_t>(n & ((std::uint64_t{1} << 50) - 1)) | 1);
    }
    return numbers;
}

// The numbers' entries, each a file that is absent and a title, in folder.
CheckSet makeNumberedSet(const QString& folder, const std::vector<std::int64_t>& numbers) {
    CheckSet set;
    set.folder = folder;
    QDir().mkpath(set.folder);
    set.playlist = set.folder + QStringLiteral("/playlist.pls");
    const std::string base = QFile::encodeName(set.folder).toStdString() + '/';
    QByteArray bytes = "[playlist]\n";
    for (const std::int64_t n : numbers) {
        const QByteArray number = QByteArray::number(n);
        bytes += "File" + number + "=t" + number + ".mp3\nTitle" + number + "=Track\n";
        set.paths.push_back(base + 't' + number.toStdString() + ".mp3");
    }
    QFile file(set.playlist);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    set.missing = static_cast<std::int64_t>(numbers.size());
    return set;
}

constexpr std::int64_t kHostileEntries = 100'000;

CheckSet makeSet(const QString& which, const QString& folder) {
    if (which == QStringLiteral("crafted") || which == QStringLiteral("shuffled"))
        return makeNumberedSet(folder,
                               hostileNumbers(kHostileEntries, which == QStringLiteral("crafted")));
    return which == QStringLiteral("present")
               ? makeSet(folder, kPresentEntries, kPresentFolders, true)
               : makeSet(folder, kAbsentEntries, kAbsentFolders, false);
}

const CheckSet& absentSet() {
    static const CheckSet set =
        makeSet(QStringLiteral("absent"), checkDir().filePath(QStringLiteral("absent")));
    return set;
}

const CheckSet& numberedSet(bool crafted) {
    static const CheckSet craftedSet =
        makeSet(QStringLiteral("crafted"), checkDir().filePath(QStringLiteral("crafted")));
    static const CheckSet shuffledSet =
        makeSet(QStringLiteral("shuffled"), checkDir().filePath(QStringLiteral("shuffled")));
    return crafted ? craftedSet : shuffledSet;
}

const CheckSet& presentSet() {
    static const CheckSet set =
        makeSet(QStringLiteral("present"), checkDir().filePath(QStringLiteral("present")));
    return set;
}

// The whole check as the command runs it: the file read again, then checked.
// The number of files found missing, or -1 when it failed.
std::int64_t wholeCheck(const CheckSet& set) {
    const entries::EntriesLoad load = entries::readEntriesFile(set.playlist);
    if (!load.entries)
        return -1;
    const std::optional<entries::CheckResult> result =
        entries::checkPlaylist(*load.entries, QFileInfo(set.playlist).absolutePath());
    return result ? result->filesMissing : -1;
}

// The plain loop the check is held against: one thread, stat and nothing else.
std::int64_t statLoop(const CheckSet& set) {
    std::int64_t missing = 0;
    struct stat info {};
    for (const std::string& path : set.paths)
        missing += ::stat(path.c_str(), &info) != 0;
    return missing;
}

// Times one of the two ways over a set; each must count every missing file.
void timeOnSet(benchmark::State& state, bool present, std::int64_t (*way)(const CheckSet&)) {
    const CheckSet& set = present ? presentSet() : absentSet();
    for (auto _ : state) {
        if (way(set) != set.missing) {
            state.SkipWithError("failed or counted wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.paths.size()));
}

void BM_Check(benchmark::State& state, bool present) {
    timeOnSet(state, present, wholeCheck);
}

void BM_StatLoop(benchmark::State& state, bool present) {
    timeOnSet(state, present, statLoop);
}

// What the window adds to the check: the list's number of each finding's entry.
void BM_NumberInList(benchmark::State& state) {
    const CheckSet& set = absentSet();
    const entries::EntriesLoad load = entries::readEntriesFile(set.playlist);
    std::optional<entries::CheckResult> result =
        entries::checkPlaylist(*load.entries, QFileInfo(set.playlist).absolutePath());
    for (auto _ : state)
        result->listTracks = entries::numberInList(result->findings, *load.entries);
    if (result->listTracks.back() != load.entries->join.trackCount())
        state.SkipWithError("numbered wrong");
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(result->findings.size()));
}

// Crafted entry numbers against numbers as large in no order, in files of one size.
void BM_CheckNumbers(benchmark::State& state, bool crafted) {
    const CheckSet& set = numberedSet(crafted);
    for (auto _ : state) {
        if (wholeCheck(set) != set.missing) {
            state.SkipWithError("failed or counted wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.paths.size()));
}

// The entries' number index alone, a million numbers in no order, each
// looked up once and added: the one table against QHash and std::unordered_map.
enum class IndexKind { Places, QtHash, StdMap };

void BM_NumberIndex(benchmark::State& state, IndexKind kind) {
    static const std::vector<std::int64_t> numbers = hostileNumbers(1'000'000, false);
    for (auto _ : state) {
        std::size_t found = 0;
        if (kind == IndexKind::Places) {
            entries::PlaceTable table;
            for (std::uint32_t i = 0; i < numbers.size(); ++i) {
                const std::int64_t n = numbers[i];
                found += table.findOrAdd(entries::seededHash(n), i,
                                         [n](std::uint32_t p) { return numbers[p] == n; }) != i;
            }
        } else if (kind == IndexKind::QtHash) {
            QHash<std::int64_t, std::uint32_t> table;
            for (std::uint32_t i = 0; i < numbers.size(); ++i) {
                const auto at = table.constFind(numbers[i]);
                if (at != table.constEnd())
                    ++found;
                else
                    table.insert(numbers[i], i);
            }
        } else {
            std::unordered_map<std::int64_t, std::uint32_t> table;
            for (std::uint32_t i = 0; i < numbers.size(); ++i)
                found += !table.try_emplace(numbers[i], i).second;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
}

BENCHMARK_CAPTURE(BM_NumberIndex, place_table, IndexKind::Places)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NumberIndex, qhash, IndexKind::QtHash)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NumberIndex, unordered_map, IndexKind::StdMap)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_CheckNumbers, crafted_100000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckNumbers, shuffled_100000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Check, absent_1000000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StatLoop, absent_1000000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Check, present_100000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StatLoop, present_100000, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberInList)->Unit(benchmark::kMillisecond);

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int checkVersusStat(const QString& which, int runs) {
    const bool present = which == QStringLiteral("present");
    const CheckSet& set = present ? presentSet() : absentSet();
    if (set.paths.empty()) {
        std::fputs("could not make the playlist and its folders\n", stderr);
        return 1;
    }
    // One round of each first, so that both meet the same caches; then in turn.
    if (wholeCheck(set) != set.missing || statLoop(set) != set.missing) {
        std::fputs("the check or the stat loop counted wrong\n", stderr);
        return 1;
    }
    std::vector<double> check;
    std::vector<double> loop;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        wholeCheck(set);
        check.push_back(msSince(timer));
        timer.restart();
        statLoop(set);
        loop.push_back(msSince(timer));
    }
    std::printf("entries=%zu\ncheck_ms=%.1f\nstat_loop_ms=%.1f\nratio=%.2f\n", set.paths.size(),
                median(check), median(loop), median(check) / median(loop));
    return 0;
}

int checkOnce(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const entries::EntriesLoad load = entries::readEntriesFile(path);
    if (!load.entries) {
        std::fprintf(stderr, "%s\n", qPrintable(load.error));
        return 1;
    }
    const double readMs = msSince(timer);
    const std::optional<entries::CheckResult> result =
        entries::checkPlaylist(*load.entries, QFileInfo(path).absolutePath());
    std::printf(
        "read_ms=%.1f\ncheck_ms=%.1f\nentries=%lld\nmissing=%lld\nfindings=%zu\n"
        "peak_rss_kib=%ld\n",
        readMs, msSince(timer), static_cast<long long>(result->entries),
        static_cast<long long>(result->filesMissing), result->findings.size(), peakRssKib());
    return 0;
}

int makeCheckSet(const QString& which, const QString& folder) {
    const CheckSet set = makeSet(which, folder);
    if (set.paths.empty()) {
        std::fputs("could not make the playlist and its folders\n", stderr);
        return 1;
    }
    std::printf("%s\n", qPrintable(set.playlist));
    return 0;
}

}  // namespace korvelin::bench
