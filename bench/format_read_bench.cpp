/*
 * Times the reading of one playlist in two steps, the file into entries and then the entries into
 * the list's rows, and prints both times with the counts and the peak memory; a file that cannot
 * be read ends it with the error on stderr and a result of 1.
 */
#include "format_read_bench.h"

#include "load_harness.h"

#include "entries/playlist_entries.h"
#include "formats/entry_rows.h"
#include "formats/m3u_reader.h"
#include "formats/xspf_reader.h"
#include "playlist/playlist_file.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace korvelin::bench {

int readOnce(const QString& path) {
    // Lower case, so that LIST.M3U8 takes the M3U way too; an extension no branch names is read as
    // PLS.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QElapsedTimer timer;
    timer.start();
    entries::EntriesLoad load;
    std::optional<playlist::LoadedPlaylist> list;
    if (suffix == QLatin1String("xspf")) {
        load = formats::readXspfFile(path);
    } else if (suffix.startsWith(QLatin1String("m3u"))) {
        load = formats::readM3uFile(path);
    } else {
        // A PLS file as the window reads it today: the list, then the entries.
        playlist::FileLoad read = playlist::readPlaylistFile(path);
        if (!read.playlist) {
            std::fprintf(stderr, "%s\n", qPrintable(read.error));
            return 1;
        }
        // Kept past this block, so no rows are made below: on this way their cost is already in
        // read_ms, and rows_ms comes out near zero.
        list = std::move(read.playlist);
        load = entries::readEntriesFile(path);
    }
    const double readMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!load.entries) {
        std::fprintf(stderr, "%s\n", qPrintable(load.error));
        return 1;
    }
    timer.restart();
    if (!list)
        list = formats::rowsFromEntries(*load.entries);
    const double rowsMs = list ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : 0.0;
    std::printf(
        "read_ms=%.1f\nrows_ms=%.1f\nentries=%zu\ntracks=%d\nfile_mib=%.1f\n"
        "peak_rss_mib=%.1f\n",
        readMs, rowsMs, load.entries->entries.size(), list->stats.track_cnt,
        static_cast<double>(QFileInfo(path).size()) / (1 << 20),
        static_cast<double>(peakRssKib()) / 1024.0);
    return 0;
}

}  // namespace korvelin::bench
