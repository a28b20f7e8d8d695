/*
 * Runs a format's reading from opening the file to a finished load, and offers the steps such
 * readings share: naming an entry, joining on a part read on its own, and the closing sort. One
 * PartBase turns a part's positions into those of the whole.
 */
#include "reader_support.h"

#include "entry_rows.h"
#include "playlist/playlist_file.h"

#include <new>
#include <optional>

namespace korvelin::formats {

bool giveTitle(entries::Entry& entry, const entries::TextRef* written, std::int64_t writtenLine,
               const PathIn& path, std::int64_t at, ListTitles* titles, std::size_t index) {
    const bool byName = !written || written->size == 0;
    if (!byName) {
        entry.title = {*written, writtenLine};
    } else if (path.path.present()) {
        if (titles)
            titles->append(entries::fileNamePart(path.texts.utf8(path.path)));
        entry.title = entries::EntryValue::fileNameOf(entry.file, at);
    } else {
        // A track without a place has an empty name.
        entry.title = {path.emptyIn->addValue(QByteArrayView()), at};
        if (titles)
            titles->append(QByteArrayView());
    }
    // Closing comes after the text is gathered. Only the reference is replaced here; the line set
    // above stays.
    if (titles) {
        titles->close();
        entry.title = {ListTitles::ref(index), entry.title.line};
    }
    return byName;
}

entries::Entry PartBase::placed(const entries::Entry& e) const {
    entries::Entry moved = PartBases::moved(e);
    moved.number += static_cast<std::int64_t>(entry);
    return moved;
}

void PartBase::takeRest(entries::PlaylistEntries& to, const entries::PlaylistEntries& from) const {
    for (entries::Finding f : from.findings) {
        f.line = static_cast<std::int32_t>(f.line + line);
        // Only numbers from 1 name an entry, so 0 stays 0. After 40 entries, a finding on the
        // part's entry 2 becomes one on 42.
        if (f.entry > 0)
            f.entry += static_cast<std::int64_t>(entry);
        f.detail = moved(f.detail);
        to.findings.push_back(f);
    }
    if (from.playlistName.present())
        to.playlistName = moved(from.playlistName);
    to.lfEnds += from.lfEnds;
    to.crlfEnds += from.crlfEnds;
    to.crEnds += from.crEnds;
}

std::size_t appendEntries(entries::PlaylistEntries& to, const entries::PlaylistEntries& from,
                          std::int64_t lineBase) {
    // The size is taken before the loop grows the list: with 40 entries there, the part's first
    // gets number 41 and index 40, which is returned.
    const PartBase at{lineBase, to.texts.append(from.texts), to.entries.size()};
    for (const entries::Entry& e : from.entries)
        to.entries.push_back(at.placed(e));
    at.takeRest(to, from);
    return at.entry;
}

void finishEntries(entries::PlaylistEntries& entries) {
    entries.findings.sortByLine();
    entries.join = entries::TrackEntryJoin::identity(entries.entries.size());
}

entries::EntriesLoad readEntriesFileWith(const QString& path, const EntriesReading& read,
                                         const std::atomic<bool>* cancel,
                                         entries::ReadProgress* progress) {
    // Stamped before opening, so a change made during the reading leaves the load with the earlier
    // stamp.
    entries::EntriesLoad load;
    load.stamp = entries::fileStamp(path).value_or(entries::FileStamp{});
    playlist::OpenedPlaylist file = playlist::openPlaylistSource(path);
    if (!file.source) {
        load.error = playlist::loadFailureText(path, file.reason);
        return load;
    }
    std::optional<entries::WatchedSource> watched;
    if (cancel || progress)
        watched.emplace(*file.source, cancel, progress);
    playlist::PlaylistSource& source = watched ? *watched : *file.source;
    try {
        entries::PlaylistEntries out;
        const QString reason = read(source, out);
        // Asked before the reason is looked at: a cancelled source fails too, and its reason would
        // become a message.
        if (cancel && cancel->load())
            return load;
        if (!reason.isEmpty()) {
            load.error = playlist::loadFailureText(path, reason);
            return load;
        }
        load.entries = std::move(out);
    } catch (const std::bad_alloc&) {
        // The entries being built live inside the try, so unwinding has already released them when
        // the message is made.
        load.entries.reset();
        load.error = playlist::outOfMemoryText(path);
    }
    return load;
}

}  // namespace korvelin::formats
