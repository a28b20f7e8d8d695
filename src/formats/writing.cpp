#include "writing.h"

#include "entries/length_rules.h"
#include "playlist/playlist_data.h"
#include "playlist/utf8_check.h"

#include <QFile>

namespace korvelin::formats {

QByteArrayView validUtf8(QByteArrayView utf8, QByteArray& scratch) {
    if (playlist::isValidUtf8(utf8))
        return utf8;
    scratch = playlist::textFromUtf8(utf8).toUtf8();
    return scratch;
}

void appendText(QByteArray& out, QByteArrayView utf8) {
    QByteArray scratch;
    out.append(validUtf8(utf8, scratch));
}

std::optional<QByteArray> lengthBytes(QByteArrayView written) {
    const std::optional<std::int32_t> counted = entries::listedSeconds(written);
    if (!counted)
        return std::nullopt;
    // Players read a plain value alike, its fraction too.
    if (const std::optional<QByteArrayView> plain = entries::plainSeconds(written))
        return plain->toByteArray();
    return QByteArray::number(*counted);
}

EntryText::EntryText(const entries::PlaylistEntries& entries, const QString& playlistFolder,
                     const QString& targetFolder)
    : entries_(entries),
      from_(QFile::encodeName(playlistFolder)),
      fromUtf8_(playlistFolder.toUtf8()),
      to_(targetFolder) {}

void EntryText::appendFile(QByteArray& out, const entries::Entry& entry) const {
    QByteArray scratch;
    const QByteArrayView written = validUtf8(utf8(entry.file), scratch);
    QByteArray path;
    bool relative = false;
    const entries::LocationKind kind = entries::locateUtf8(written, fromUtf8_, path, relative);
    if (kind == entries::LocationKind::Local && relative)
        out.append(to_.relativePath(playlist::textFromUtf8(path)).toUtf8());
    else
        out.append(written);
}

QByteArray EntryText::uri(const entries::Entry& entry) const {
    return entries::locationUri(utf8(entry.file), from_);
}

}  // namespace korvelin::formats
