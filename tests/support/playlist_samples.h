#pragma once

// Sample playlist text for the reading tests, and the check of a load against
// the plain reference reader.

#include "playlist/line_reading.h"
#include "playlist/loaded_playlist.h"
#include "playlist/playlist_file.h"
#include "reference_playlist.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace korvelin::testing {

using namespace korvelin::playlist;

inline QByteArray utf8(const char* text) {
    return QByteArray(text);
}

// UTF-8 text as Windows-1251, for the characters that code page has.
inline QByteArray toWindows1251(const QByteArray& utf8Text) {
    return QStringEncoder("windows-1251").encode(QString::fromUtf8(utf8Text));
}

inline QString fixturePath(const QString& name) {
    return QStringLiteral(KORVELIN_FIXTURES "/") + name;
}

// Shows the first difference from the reference, if any.
inline void compareWithReference(const LoadedPlaylist& p, const ReferenceLoad& r) {
    const QString difference = differenceFromReference(p, r);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Bytes written to a file in a folder of its own, to be read back as the window
// reads them; both go when it does.
class TemporaryPlaylist {
  public:
    explicit TemporaryPlaylist(const QByteArray& bytes)
        : path_(dir_.filePath(QStringLiteral("playlist.pls"))) {
        QFile f(path_);
        written_ = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    bool written() const { return written_; }
    const QString& path() const { return path_; }

  private:
    QTemporaryDir dir_;
    QString path_;
    bool written_ = false;
};

// Reads a file as the window does and compares the load with the reference.
inline void compareFileWithReference(const QString& path, const ReferenceLoad& r,
                                     const ReadOptions& options = {}) {
    const FileLoad load = readPlaylistFile(path, options);
    QVERIFY2(load.playlist, qPrintable(load.error));
    compareWithReference(*load.playlist, r);
}

inline constexpr char kTypicalPls[] =
    "[playlist]\n"
    "File1=C:\\music\\a.mp3\n"
    "Title1=Artist - Song A\n"
    "Length1=180\n"
    "File2=b.mp3\n"
    "Title2=Second = with equals\n"
    "Length2=200\n"
    "File3=c.mp3\n"
    "Title3=Третий\n"
    "Length3=250\n"
    "NumberOfEntries=3\n"
    "Version=2\n";

}  // namespace korvelin::testing
