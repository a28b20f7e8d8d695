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
    if (text.hasFile(entry)) {
        out.append("File");
        appendNumber(out, n);
        out.append('=');
        text.appendFile(out, entry);
        out.append('\n');
    }
    if (entry.title.present()) {
        out.append("Title");
        appendNumber(out, n);
        out.append('=');
        appendText(out, text.utf8(entry.title));
        out.append('\n');
    }
    out.append("Length");
    appendNumber(out, n);
    out.append('=');
    if (!entry.length.present() || !appendLength(out, text.utf8(entry.length)))
        out.append("-1");
    out.append('\n');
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
            return entries::readEntriesFile(path, cancel, progress,
                                            entries::ReadFindings::Dropped);
        },
    };
    return kFormat;
}

}  // namespace korvelin::formats
