#pragma once

// XSPF playlists read into entries with QXmlStreamReader: each <track> of
// the <trackList> is an entry, numbered from 1 in file order; its first
// <location> is its place (file:// URIs and relative ones decoded to a path,
// other addresses kept as written), its <title> its title and its <duration>
// its length, milliseconds shown and counted in whole seconds by the list's
// rounding. The playlist's own <title> is its name. What is found about an
// entry is found at its <location>'s line, or its <track>'s without one.

#include "entries/playlist_entries.h"
#include "playlist/line_reading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>

namespace korvelin::formats {

struct ListTitles;

// How a large file is read: cut after track end tags into parts read on
// several threads. Zero picks from the machine; 1 reads in one pass.
struct XspfOptions {
    int threads = 0;
    std::int64_t minBytes = playlist::kParallelMinBytes;  // the smallest file read on threads
    entries::ReadFindings findings = entries::ReadFindings::Kept;  // what the reading finds
};

// Reads the entries of an XSPF file: an empty text, or, for bytes that are
// not well-formed XML or not an XSPF playlist, the reason in Russian with the
// line of the fault, and then out is to be dropped. From 1 MiB on, the file
// is read on threads where it reads alike so; a file that does not (a fault
// or a document type in it) is read in one pass, which words the fault.
// Given titles, the entries' titles are gathered there for the list's rows
// (rowsTakingTitles) instead of kept with the other texts.
QString readXspf(playlist::PlaylistSource& source, entries::PlaylistEntries& out,
                 const XspfOptions& options = {}, ListTitles* titles = nullptr);
QString readXspf(QByteArrayView bytes, entries::PlaylistEntries& out,
                 const XspfOptions& options = {}, ListTitles* titles = nullptr);
// The file at a path, with the list's refusals and messages. A set cancel
// flag stops it, with no entries and no message; progress follows the bytes read.
entries::EntriesLoad readXspfFile(const QString& path, const std::atomic<bool>* cancel = nullptr,
                                  entries::ReadProgress* progress = nullptr);
entries::EntriesLoad readXspfFile(const QString& path, const std::atomic<bool>* cancel,
                                  entries::ReadProgress* progress, ListTitles* titles,
                                  entries::ReadFindings findings = entries::ReadFindings::Kept);

// A file:// URI or a relative reference as the path it names, percent escapes
// decoded, in UTF-8; any other address, and one whose escapes give no UTF-8,
// as written.
QByteArray locationPath(QByteArrayView location);
QString locationPath(const QString& location);

}  // namespace korvelin::formats
