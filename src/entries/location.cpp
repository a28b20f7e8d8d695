#include "location.h"

namespace korvelin::entries {

Location locate(const QString& written, const QString& playlistFolder) {
    (void)playlistFolder;
    return {LocationKind::Local, written, false};
}

QString cleanedPath(const QString& path) {
    return path;
}

}  // namespace korvelin::entries
