#pragma once

// A playlist's entries written in another format: PLS, M3U8, XSPF or CSV.
// Relative paths are rewritten from the playlist's folder to the new file's,
// so that they name the same files; absolute paths and addresses are written
// as they are, paths of another system as written.

#include "playlist_entries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace korvelin::entries {

enum class ExportFormat { Pls, M3u8, Xspf, Csv };

// The format a file name's extension names, in any letter case.
std::optional<ExportFormat> formatOfPath(const QString& path);
// "pls", "m3u8", "xspf", "csv".
QString formatExtension(ExportFormat format);
// The save dialog's filters, one for each format, and the format of one.
QStringList exportFilters();
std::optional<ExportFormat> formatOfFilter(const QString& filter);

// A length the new file gives as a number: digits with at most one point,
// blanks around them, as written without the blanks; none for anything else
// (a stream's -1, no length, text).
std::optional<QString> exportedLength(const QString& written);

// The bytes of the new file. Folders are absolute: the one of the playlist the
// entries were read from, and the one of the new file.
QByteArray exportEntries(const PlaylistEntries& entries, ExportFormat format,
                         const QString& playlistFolder, const QString& targetFolder);

// Reads the entries of the playlist at sourcePath and writes them to targetPath
// safely (a failure leaves what was there). The Russian reason it failed,
// naming the file; empty on success. readFailed, when given, tells whether the
// playlist could not be read. A set cancel flag stops the reading, or the save
// before it writes: nothing is written and nothing said. progress, when given,
// follows the bytes of the reading.
QString saveEntriesAs(const QString& sourcePath, const QString& targetPath, ExportFormat format,
                      bool* readFailed = nullptr, const std::atomic<bool>* cancel = nullptr,
                      ReadProgress* progress = nullptr);

// Whether two paths name one file, through links; false when either is missing.
bool isSameFile(const QString& a, const QString& b);

}  // namespace korvelin::entries
