// korvelin_bench: the parse, the whole load into the main window and the
// search, on generated playlists. Google Benchmark's flags apply; besides:
//   korvelin_bench --load-once FILE        one whole load, prints load_ms=
//   korvelin_bench --load-repeat N FILE    N loads in one window, each printed
//                                          with the resident size after it
//   korvelin_bench --check-vs-stat absent|present RUNS
//   korvelin_bench --check-make absent|present|crafted|shuffled FOLDER
//   korvelin_bench --check-once FILE       (check_bench.h)
//   korvelin_bench --save-cancel FILE EXT MS  a save cancelled after MS ms,
//                                          prints how long the cancel took
//   korvelin_bench --relocate-vs-find RUNS [FILES]   (relocate_bench.h)
//   korvelin_bench --read-once FILE        (format_read_bench.h)

#include "check_bench.h"
#include "format_read_bench.h"
#include "load_harness.h"
#include "playlist_generator.h"
#include "relocate_bench.h"

#include "entries/length_bins.h"
#include "entries/playlist_export.h"
#include "entries/safe_write.h"
#include "formats/formats.h"
#include "playlist/playlist_reader.h"
#include "playlist/pls_line_rules.h"
#include "ui/length_histogram.h"
#include "ui/lengths_window.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace korvelin;
using namespace korvelin::playlist;
using namespace korvelin::bench;

namespace {

QByteArray generatedBytes(std::int64_t tracks, bool windows1251) {
    static std::map<std::pair<std::int64_t, bool>, QByteArray> cache;
    QByteArray& bytes = cache[{tracks, windows1251}];
    if (bytes.isEmpty()) {
        GeneratorOptions options;
        options.tracks = tracks;
        options.windows1251 = windows1251;
        std::string text;
        generatePlaylist(options, text);
        bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    return bytes;
}

QTemporaryDir& scratchDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvelin-bench-XXXXXX"));
    return dir;
}

// Writes bytes to a file of the scratch folder once and gives its path.
QString scratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = scratchDir().filePath(name);
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
    }
    return path;
}

LoadHarness& harness() {
    static LoadHarness h;
    return h;
}

void BM_Parse(benchmark::State& state, bool windows1251) {
    const auto tracks = static_cast<std::int64_t>(state.range(0));
    const QByteArray bytes = generatedBytes(tracks, windows1251);
    for (auto _ : state) {
        LoadedPlaylist p = parsePlaylist(bytes);
        benchmark::DoNotOptimize(p);
        if (p.stats.track_cnt != tracks) {
            state.SkipWithError("wrong track count");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["tracks"] = static_cast<double>(tracks);
}

// Takes a file's bytes and keeps only their count, as a disk that costs nothing.
class CountingSink : public entries::ByteSink {
  public:
    bool append(QByteArrayView bytes) override {
        count += bytes.size();
        return true;
    }
    std::int64_t count = 0;
};

// The writers alone: the generated million tracks' entries, read once, made
// into a format's bytes on the threads the process may use and handed to a
// sink that only counts them (entries::writeEntries).
void BM_WriteEntries(benchmark::State& state, const char* extension) {
    static const entries::PlaylistEntries kEntries =
        entries::readEntries(generatedBytes(1000000, false));
    const formats::Format* format =
        formats::writtenFormatOf(QStringLiteral("out.") + QLatin1String(extension));
    const QString folder = scratchDir().path();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        entries::writeEntries(kEntries, *format, folder, folder, sink);
        bytes = sink.count;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The same entries with each file a path relative to the playlist's folder
// (Music/<artist>\<k> <artist>.mp3), written into a folder beside it: every
// path is found from the playlist's folder and written again as seen from the
// new one ("../lists/Music/...").
void BM_WriteRelative(benchmark::State& state, const char* extension) {
    static const entries::PlaylistEntries kEntries =
        entries::readEntries(generatedBytes(1000000, false).replace("=D:\\Music\\", "=Music/"));
    const formats::Format* format =
        formats::writtenFormatOf(QStringLiteral("out.") + QLatin1String(extension));
    const QDir root(scratchDir().path());
    root.mkpath(QStringLiteral("lists"));
    root.mkpath(QStringLiteral("saved"));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        entries::writeEntries(kEntries, *format, root.filePath(QStringLiteral("lists")),
                              root.filePath(QStringLiteral("saved")), sink);
        bytes = sink.count;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The length conversion alone, on the texts of each of its two ways: those a
// playlist usually holds, and numbers written out with blanks, exponents or
// more digits than a double holds.
void BM_LeadingNumber(benchmark::State& state, bool usual) {
    static const std::vector<std::string> kUsual = {"245", "-1",     "187.25", "60",
                                                    "0",   "3599.5", "+12"};
    static const std::vector<std::string> kWrittenOut = {
        "1 2 3", "25e-1", "1 e 2", "0.000125", "123456789012345678", "1e999", "-1e-999", "3:45"};
    const auto& texts = usual ? kUsual : kWrittenOut;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            double seconds = rules::leadingNumber(t.data(), t.data() + t.size());
            benchmark::DoNotOptimize(seconds);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void BM_LoadToFirstPaint(benchmark::State& state) {
    const auto tracks = static_cast<std::int64_t>(state.range(0));
    const QByteArray bytes = generatedBytes(tracks, false);
    const QString path = scratchFile(QStringLiteral("load-%1.pls").arg(tracks), bytes);
    LoadHarness& h = harness();
    for (auto _ : state) {
        if (!h.loadAndPaint(path) || h.window.state().track_cnt != tracks) {
            state.SkipWithError("the load failed or did not paint");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["peak_rss_MiB"] = static_cast<double>(peakRssKib()) / 1024.0;
}

// A million titles for the search: track 1 begins with "Маяк", the last track
// with "Маяк Зенит"; neither word, nor "Щука нет", is anywhere else.
constexpr std::int32_t kSearchTracks = 1000000;
const QString kFirstAndLast = QStringLiteral("Маяк");
const QString kLastOnly = QStringLiteral("Зенит");
const QString kNowhere = QStringLiteral("Щука нет");

QString searchPlaylist() {
    QByteArray bytes = generatedBytes(kSearchTracks, false);
    auto mark = [&bytes](std::int32_t track, const char* words) {
        const QByteArray key = "\nTitle" + QByteArray::number(track) + '=';
        const qsizetype at = bytes.indexOf(key);
        bytes.insert(at + key.size(), words);
    };
    mark(1, "Маяк ");
    mark(kSearchTracks, "Маяк Зенит ");
    return scratchFile(QStringLiteral("search.pls"), bytes);
}

// The window with the search playlist loaded, once for all search benchmarks.
LoadHarness& searchHarness() {
    static LoadHarness& h = [&]() -> LoadHarness& {
        LoadHarness& loaded = harness();
        loaded.loadAndPaint(searchPlaylist());
        return loaded;
    }();
    return h;
}

// Find by name through the window's menu item, the fragment typed in the box.
void findByName(LoadHarness& h, const QString& fragment) {
    h.toolkit.inputAnswers.append(fragment);
    h.window.findChild<QAction*>(QStringLiteral("Find_by_name"))->trigger();
}

void findNext(LoadHarness& h) {
    h.window.findChild<QAction*>(QStringLiteral("Find_next"))->trigger();
}

bool searchReady(benchmark::State& state, LoadHarness& h) {
    if (h.window.state().track_cnt != kSearchTracks) {
        state.SkipWithError("the search playlist did not load");
        return false;
    }
    return true;
}

void BM_FindByName(benchmark::State& state, bool match) {
    LoadHarness& h = searchHarness();
    if (!searchReady(state, h))
        return;
    for (auto _ : state) {
        const qsizetype messages = h.toolkit.messages.size();
        findByName(h, match ? kLastOnly : kNowhere);
        const bool found = h.toolkit.messages.size() == messages;
        if (found != match || (match && h.window.state().find_pos != kSearchTracks + 1)) {
            state.SkipWithError("unexpected search result");
            break;
        }
    }
    state.counters["titles"] = kSearchTracks;
}

void BM_FindNext(benchmark::State& state, bool match) {
    LoadHarness& h = searchHarness();
    if (!searchReady(state, h))
        return;
    // Find next goes on after track 1; without a match it keeps its place, so
    // every round scans the same tracks.
    findByName(h, kFirstAndLast);
    if (!match)
        findByName(h, kNowhere);
    for (auto _ : state) {
        if (match) {
            state.PauseTiming();
            findByName(h, kFirstAndLast);
            state.ResumeTiming();
        }
        const qsizetype messages = h.toolkit.messages.size();
        findNext(h);
        const bool found = h.toolkit.messages.size() == messages;
        if (found != match || h.window.state().find_pos != (match ? kSearchTracks + 1 : 2)) {
            state.SkipWithError("unexpected search result");
            break;
        }
    }
    state.counters["titles"] = kSearchTracks;
}

// The picture of the lengths in the core: each track's counted length read
// from its cell, the bins, the five longest and shortest.
void BM_LengthOverview(benchmark::State& state) {
    const auto tracks = static_cast<std::int64_t>(state.range(0));
    const LoadedPlaylist p = parsePlaylist(generatedBytes(tracks, false));
    for (auto _ : state) {
        entries::LengthOverview overview = entries::lengthOverview(*p.rows);
        benchmark::DoNotOptimize(overview);
    }
    state.counters["tracks"] = static_cast<double>(tracks);
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::int64_t paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// "Длительности треков" over a million loaded tracks: the menu item, then
// events until the histogram has painted; the window is closed after each.
void BM_OpenLengthsWindow(benchmark::State& state) {
    LoadHarness& h = searchHarness();
    if (!searchReady(state, h))
        return;
    auto* item = h.window.findChild<QAction*>(QStringLiteral("show_lengths"));
    for (auto _ : state) {
        item->trigger();
        auto* window = h.window.findChild<ui::LengthsWindow*>();
        PaintCounter counter(window->histogram());
        for (int i = 0; i < 100 && counter.paints == 0; ++i)
            QCoreApplication::processEvents();
        if (counter.paints == 0) {
            state.SkipWithError("the histogram did not paint");
            break;
        }
        state.PauseTiming();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tracks"] = kSearchTracks;
}

BENCHMARK_CAPTURE(BM_Parse, utf8, false)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, cp1251, true)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LeadingNumber, usual, true);
BENCHMARK_CAPTURE(BM_LeadingNumber, written_out, false);
BENCHMARK_CAPTURE(BM_WriteEntries, pls, "pls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEntries, m3u8, "m3u8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEntries, xspf, "xspf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEntries, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteRelative, pls, "pls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteRelative, m3u8, "m3u8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteRelative, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToFirstPaint)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByName, match_in_last_title, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByName, no_match, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindNext, match_in_last_title, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindNext, no_match, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthOverview)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLengthsWindow)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One or more whole loads of a file, timed from the load command to the first
// paint of the list, for outside tools that watch the whole process.
int loadFromCommandLine(const QString& path, int times) {
    LoadHarness h;
    // The window without a playlist, from which each load's share is told.
    if (times > 1)
        std::printf("empty_rss_kib=%ld\n", currentRssKib());
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        if (!h.loadAndPaint(path)) {
            std::fprintf(stderr, "load failed: %s\n",
                         qPrintable(h.toolkit.messages.isEmpty() ? QString()
                                                                 : h.toolkit.messages.last().text));
            return 1;
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // The processor time tells the load's own cost on a busy machine.
        std::printf("load_ms=%.2f\nload_cpu_ms=%.2f\n", ms, threadCpuMs() - cpuBefore);
        // Once the list has painted the new rows, the old playlist is gone.
        if (times > 1)
            std::printf("rss_kib=%ld\n", currentRssKib());
    }
    std::printf("tracks=%d\npeak_rss_kib=%ld\n", h.window.state().track_cnt, peakRssKib());
    return 0;
}

// A save as the window runs it, on a thread of its own, cancelled after a
// while: how long from the cancel to the end of the work, the measure of
// «Отмена» during a save.
int saveCancelled(const QString& path, const QString& extension, int afterMs) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.") + extension);
    const korvelin::formats::Format* format = korvelin::formats::writtenFormatOf(target);
    if (!format)
        return 2;
    std::atomic<bool> cancel{false};
    korvelin::entries::SaveResult result;
    QElapsedTimer whole;
    whole.start();
    std::thread worker(
        [&] { result = korvelin::entries::saveEntriesAs(path, target, *format, &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    QElapsedTimer stopping;
    stopping.start();
    cancel = true;
    worker.join();
    std::printf("cancel_ms=%.1f\nwhole_ms=%.1f\ncancelled=%d\nwritten=%d\n",
                static_cast<double>(stopping.nsecsElapsed()) / 1e6,
                static_cast<double>(whole.nsecsElapsed()) / 1e6,
                result.outcome == korvelin::entries::SaveOutcome::Cancelled,
                int(QFile::exists(target)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());

    // Our own modes come before the benchmark library sees the arguments.
    if (argc == 4 && std::strcmp(argv[1], "--check-vs-stat") == 0)
        return checkVersusStat(QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3])));
    if (argc == 4 && std::strcmp(argv[1], "--check-make") == 0)
        return makeCheckSet(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0)
        return readOnce(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--check-once") == 0)
        return checkOnce(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "--save-cancel") == 0)
        return saveCancelled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             std::atoi(argv[4]));
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--relocate-vs-find") == 0)
        return relocateVersusFind(std::max(1, std::atoi(argv[2])),
                                  argc == 4 ? std::max(1L, std::atol(argv[3])) : 1'000'000L);
    int times = 0;
    const char* file = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) {
        times = 1;
        file = argv[2];
    } else if (argc == 4 && std::strcmp(argv[1], "--load-repeat") == 0) {
        times = std::atoi(argv[2]);
        file = argv[3];
        if (times < 1) {
            std::fputs("usage: korvelin_bench --load-repeat N FILE\n", stderr);
            return 2;
        }
    }

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (file)
        return loadFromCommandLine(QString::fromLocal8Bit(file), times);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
