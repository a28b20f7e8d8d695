#include "playlist_check.h"

namespace korvelin::entries {

QStringList summaryLines(const CheckResult& result) {
    (void)result;
    return {};
}

std::optional<CheckResult> checkPlaylist(const PlaylistEntries& entries,
                                         const QString& playlistFolder,
                                         const CheckOptions& options) {
    (void)entries;
    (void)playlistFolder;
    (void)options;
    return CheckResult{};
}

}  // namespace korvelin::entries
