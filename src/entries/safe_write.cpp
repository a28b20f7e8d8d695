#include "safe_write.h"

namespace korvelin::entries {

QString writeFileSafely(const QString& path, const QByteArray& bytes) {
    (void)path;
    (void)bytes;
    return {};
}

}  // namespace korvelin::entries
