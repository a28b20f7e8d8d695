/*
 * Writes entries out as PLS text and describes the format to the rest of the program. The three
 * writing functions append to the caller's buffer: a head, the lines of one entry, and a tail with
 * the count; kWriter bundles them for the description. Reading is left to
 * entries::readEntriesFile.
 */
#include "pls.h"

#include "writing.h"

namespace korvelin::formats {

namespace {

void plsHead(const entries::PlaylistEntries& entries, QByteArray& out) {
    out += "[playlist]\n";
    if (entries.playlistName.present()) {
        out += "PlaylistName=";
        appendText(out, entries.utf8(entries.playlistName));
        out += '\n';
    }
}

void plsEntry(const EntryText& text, std::int64_t n, const entries::Entry& entry, QByteArray& out) {
    EntryBytes bytes;
    const QByteArrayView number = bytes.number(n);
    const auto key = [&](QByteArrayView name) {
        bytes.add(name);
        bytes.add(number);
        bytes.add("=");
    };
    // Declared out here, not inside the if: the pieces may point into it until appendTo copies
    // them to out.
    QByteArray fileScratch;
    if (text.hasFile(entry)) {
        key("File");
        bytes.add(text.file(entry, fileScratch));
        bytes.add("\n");
    }
    QByteArray titleScratch;
    if (entry.title.present()) {
        key("Title");
        bytes.add(validUtf8(text.utf8(entry.title), titleScratch));
        bytes.add("\n");
    }
    // Written for each entry, unlike File and Title. addLength adds nothing when it refuses the
    // value, so entry 3 then reads Length3=-1.
    key("Length");
    if (!entry.length.present() || !bytes.addLength(text.utf8(entry.length)))
        bytes.add("-1");
    bytes.add("\n");
    bytes.appendTo(out);
}

void plsTail(const entries::PlaylistEntries& entries, QByteArray& out) {
    out += "NumberOfEntries=" + QByteArray::number(static_cast<qint64>(entries.entries.size())) +
           "\nVersion=2\n";
}

constexpr Writer kWriter{plsHead, plsEntry, plsTail};

}  // namespace

const Format& pls() {
    static const Format kFormat{
        QStringLiteral("PLS"),
        {QStringLiteral("pls")},
        QStringLiteral("pls"),
        QStringLiteral("PLS (*.pls)"),
        // The designed open dialog's one filter, in the toolkit's notation.
        QStringLiteral("*.pls|*.PLS"),
        {QStringLiteral("audio/x-scpls")},
        &kWriter,
        entries::readEntriesFile,
        [](const QString& path, const std::atomic<bool>* cancel, entries::ReadProgress* progress) {
            // The same reading as above, with the findings not kept.
            return entries::readEntriesFile(path, cancel, progress, entries::ReadFindings::Dropped);
        },
    };
    return kFormat;
}

}  // namespace korvelin::formats
