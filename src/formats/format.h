#pragma once

// What Korvelin knows of one playlist format, in one value: its names on
// disk, its dialogs' filters, its MIME types, how it is written and how it is
// read. Each format's own file pair (pls.h, m3u.h, xspf.h, csv.h) defines one;
// formats.h lists them.

#include "entries/playlist_entries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace korvelin::formats {

class EntryText;
struct ListTitles;

// How a format's bytes are made from entries: what comes before the entries,
// each entry (n counts from 1), and what comes after. entry runs on several
// threads at once, each on its own block of entries.
struct Writer {
    void (*head)(const entries::PlaylistEntries& entries, QByteArray& out);
    void (*entry)(const EntryText& text, std::int64_t n, const entries::Entry& entry,
                  QByteArray& out);
    void (*tail)(const entries::PlaylistEntries& entries, QByteArray& out);  // may be none
};

// How a format's file becomes entries, as entries::readEntriesFile reads
// PLS: with the list's refusals (regular files only, the size limit), the
// Russian message that names the file when it cannot be read or is refused;
// a set cancel flag stops it, with no entries and no message; progress, when
// given, follows the bytes read. The path tells variants apart (an .m3u8 is
// UTF-8 always).
using Reader = entries::EntriesLoad (*)(const QString& path, const std::atomic<bool>* cancel,
                                        entries::ReadProgress* progress);
// How the window reads a format's file (loading.h): as Reader, the entries'
// titles gathered for the list's rows (entry_rows.h, ListTitles).
using ListReader = entries::EntriesLoad (*)(const QString& path, ListTitles& titles);

struct Format {
    QString name;            // as the code and the tests name it: "PLS", "M3U8"...
    QStringList extensions;  // lower case, without the dot; a file is this format's by any of
                             // them in any letter case
    QString savedExtension;  // what a file written in it is given; empty when not written
    QString saveFilter;      // the save dialog's filter; empty when not written
    QString openFilter;      // the filter of a dialog that opens it; empty when not a playlist
    QStringList mimeTypes;   // the first is the one desktops know it by
    const Writer* writer = nullptr;  // none when Korvelin does not write it
    Reader reader = nullptr;         // none while Korvelin does not read it
    // The same reading keeping no findings, for a save that only writes the
    // entries; none where reader is the only one.
    Reader entriesOnly = nullptr;
    ListReader listReader = nullptr;  // none where the list has a reading of its own (PLS)
};

}  // namespace korvelin::formats
