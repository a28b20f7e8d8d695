#include "playlist_entries.h"

namespace korvelin::entries {

PlaylistEntries readEntries(QByteArrayView bytes) {
    (void)bytes;
    return {};
}

std::optional<FileStamp> fileStamp(const QString& path) {
    (void)path;
    return std::nullopt;
}

EntriesLoad readEntriesFile(const QString& path, const std::atomic<bool>* cancel) {
    (void)path;
    (void)cancel;
    return {};
}

}  // namespace korvelin::entries
