#pragma once

// The playlist check against a plain one-thread loop of stat over the same
// paths: 1,000,000 entries whose files are absent, in 1,000 folders that exist
// ("absent"), and 100,000 entries whose files exist ("present"). The Google
// Benchmark cases BM_Check and BM_StatLoop are registered with it.

#include <QString>

namespace korvelin::bench {

// Makes the set in a temporary folder, then times the whole check (the file
// read again and checked) and the stat loop in turn, runs times each, and
// prints the medians.
int checkVersusStat(const QString& which, int runs);

// Makes the set's folders, files and playlist in folder and prints the
// playlist's path.
int makeCheckSet(const QString& which, const QString& folder);

// One whole check of a playlist file; prints its times, counts and the peak memory.
int checkOnce(const QString& path);

}  // namespace korvelin::bench
