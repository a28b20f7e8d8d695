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
    const QByteArray number = QByteArray::number(n);
    if (text.hasFile(entry)) {
        out += "File" + number + '=';
        text.appendFile(out, entry);
        out += '\n';
    }
    if (entry.title.present()) {
        out += "Title" + number + '=';
        appendText(out, text.utf8(entry.title));
        out += '\n';
    }
    out += "Length" + number + '=';
    const std::optional<QByteArray> length =
        entry.length.present() ? lengthBytes(text.utf8(entry.length)) : std::nullopt;
    out += length.value_or(QByteArrayLiteral("-1"));
    out += '\n';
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
