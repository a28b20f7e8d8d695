/*
 * Describes M3U as one Format value: functions that write its text, and thin wrappers that call
 * readM3uFile with different arguments. Each written entry is put together in its own buffer and
 * appended to the output at the end.
 */
#include "m3u.h"

#include "m3u_reader.h"
#include "writing.h"

namespace korvelin::formats {

namespace {

void m3u8Head(const entries::PlaylistEntries&, QByteArray& out) {
    out += "#EXTM3U\n";
}

void m3u8Entry(const EntryText& text, std::int64_t, const entries::Entry& entry, QByteArray& out) {
    // Nothing is written, not even the #EXTINF line, which would otherwise describe the next
    // entry's path.
    if (!text.hasFile(entry))
        return;
    EntryBytes bytes;
    bytes.add("#EXTINF:");
    // A missing length and one that addLength turns down both become -1, the usual mark for an
    // unknown length.
    if (!entry.length.present() || !bytes.addLength(text.utf8(entry.length)))
        bytes.add("-1");
    bytes.add(",");
    QByteArray titleScratch;
    bytes.add(validUtf8(text.utf8(entry.title), titleScratch));
    bytes.add("\n");
    QByteArray fileScratch;
    // A relative file named #1.mp3 is written as ./#1.mp3.
    const QByteArrayView file = text.file(entry, fileScratch);
    // A line that starts with '#' is a directive, and players strip blanks
    // at a line's start: such a relative path gets the "./" that keeps it
    // the same path.
    if (!file.isEmpty() && QByteArrayView("# \t\v\f").contains(file.front()))
        bytes.add("./");
    bytes.add(file);
    bytes.add("\n");
    bytes.appendTo(out);
}

constexpr Writer kWriter{m3u8Head, m3u8Entry, nullptr};

entries::EntriesLoad read(const QString& path, const std::atomic<bool>* cancel,
                          entries::ReadProgress* progress) {
    return readM3uFile(path, {}, cancel, progress);
}

entries::EntriesLoad readEntriesOnly(const QString& path, const std::atomic<bool>* cancel,
                                     entries::ReadProgress* progress) {
    return readM3uFile(path, {}, cancel, progress, nullptr, entries::ReadFindings::Dropped);
}

entries::EntriesLoad readForList(const QString& path, ListTitles& titles) {
    return readM3uFile(path, {}, nullptr, nullptr, &titles);
}

}  // namespace

const Format& m3u() {
    // The values follow the order of Format's fields, so a field added in the middle there must be
    // added here too.
    static const Format kFormat{
        QStringLiteral("M3U8"),
        {QStringLiteral("m3u"), QStringLiteral("m3u8")},
        QStringLiteral("m3u8"),
        QStringLiteral("M3U8 (*.m3u8)"),
        QStringLiteral("Списки M3U (*.m3u *.m3u8)"),
        {QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/mpegurl"),
         QStringLiteral("application/vnd.apple.mpegurl")},
        &kWriter,
        read,
        readEntriesOnly,
        readForList,
    };
    return kFormat;
}

}  // namespace korvelin::formats
