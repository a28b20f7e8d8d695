#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvelin::entries {

enum class LocationKind { Local, Address, OtherSystem };

// Where an entry's file is. A value with a scheme of two or more characters
// and "://" is an address, except file:// URLs, which are local paths after
// percent-decoding. A drive letter (C:\, C:/) or a \\server path belongs to
// another system. Anything else is a local path, '\' counting as '/'.
struct Location {
    LocationKind kind = LocationKind::Local;
    // Local: absolute and cleaned ("a/./b" is "a/b", "x/../b" is "b"), relative
    // values taken from the playlist's folder. Address, OtherSystem: as written.
    QString path;
    bool relative = false;  // Local and written relative to the playlist's folder
};

// playlistFolder: absolute.
Location locate(const QString& written, const QString& playlistFolder);

// The same on UTF-8 bytes, as the check takes them: the kind, and for a local
// path its bytes in path (which may hold any byte a file name can, percent
// escapes decoded) and whether it was written relative. path is left alone for
// the other kinds.
LocationKind locateUtf8(QByteArrayView written, QByteArrayView playlistFolder, QByteArray& path,
                        bool& relative);

// A path with "." and ".." steps and repeated '/' removed, lexically; ".."
// above the root stays at the root, as the kernel takes it.
QString cleanedPath(const QString& path);

}  // namespace korvelin::entries
