#pragma once

#include "playlist/playlist_data.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace korvelin::entries {

// A text kept in a TextPool: where its UTF-8 bytes are.
struct TextRef {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

// Many short texts in one UTF-8 buffer: a million entries hold three texts
// each, and one QString apiece would cost several times their bytes.
class TextPool {
  public:
    TextRef add(QByteArrayView utf8);
    TextRef add(const QString& text);
    // Windows-1251 bytes, kept as UTF-8.
    TextRef addWindows1251(QByteArrayView bytes);
    QByteArrayView utf8(TextRef ref) const {
        return QByteArrayView(bytes_.constData() + ref.begin, ref.size);
    }
    QString text(TextRef ref) const { return textFromUtf8(utf8(ref)); }
    // Takes the texts of another pool; their references move by the offset returned.
    std::uint32_t append(const TextPool& other);
    qsizetype byteSize() const { return bytes_.size(); }
    void reserve(qsizetype bytes) { bytes_.reserve(bytes); }

  private:
    QByteArray bytes_;
};

}  // namespace korvelin::entries
