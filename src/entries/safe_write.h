#pragma once

#include <QByteArray>
#include <QString>

namespace korvelin::entries {

// Writes bytes to a temporary file beside path and renames it into place, so
// that a failed write leaves the old file as it was. The Russian reason on
// failure, empty on success.
QString writeFileSafely(const QString& path, const QByteArray& bytes);

}  // namespace korvelin::entries
