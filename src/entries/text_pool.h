#pragma once

#include "playlist/playlist_data.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace korvelin::entries {

// A text kept in a TextPool: where its UTF-8 bytes are, as for the list's cells.
using playlist::TextRef;

// Many short texts in one UTF-8 buffer: a million entries hold three texts
// each, and one QString apiece would cost several times their bytes.
class TextPool {
  public:
    TextPool() = default;
    TextPool(TextPool&& other) noexcept;
    TextPool& operator=(TextPool&& other) noexcept;
    TextPool(const TextPool& other);
    TextPool& operator=(const TextPool& other);
    ~TextPool() = default;

    TextRef add(QByteArrayView utf8);
    TextRef add(const QString& text);
    // Windows-1251 bytes, kept as UTF-8.
    TextRef addWindows1251(QByteArrayView bytes);
    // A value: its bytes with their length written just before them, so that
    // a reference to it needs only where the bytes start (value()). The
    // returned TextRef is an ordinary one of the bytes too.
    TextRef addValue(QByteArrayView utf8) {
        const auto n = static_cast<std::size_t>(utf8.size());
        // The usual value, shorter than 128 bytes: its length in one byte,
        // here, since a reading adds a value for most of its lines.
        if (n < 0x80 && capacity_ - size_ > n && size_ + n < kMaxBytes) {
            char* at = data_.get() + size_;
            *at = static_cast<char>(n);
            if (n > 0)
                std::memcpy(at + 1, utf8.data(), n);
            const TextRef ref{static_cast<std::uint32_t>(size_ + 1), static_cast<std::uint32_t>(n)};
            size_ += n + 1;
            return ref;
        }
        return addLongValue(utf8);
    }
    TextRef addValue(const QString& text);
    TextRef addValueWindows1251(QByteArrayView bytes);
    // The bytes of the value that addValue put at.
    QByteArrayView value(std::uint32_t at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(data_.get()) + at;
        std::uint32_t size = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = *--p;
            size |= std::uint32_t{b & 0x7FU} << shift;
            if (!(b & 0x80U))
                break;
        }
        return QByteArrayView(data_.get() + at, size);
    }
    // Takes the texts of another pool; their references move by the offset returned.
    std::uint32_t append(const TextPool& other);

    QByteArrayView utf8(TextRef ref) const {
        return QByteArrayView(data_.get() + ref.offset, ref.size);
    }
    QString text(TextRef ref) const { return playlist::textFromUtf8(utf8(ref)); }
    std::size_t byteSize() const { return size_; }
    const char* data() const { return data_.get(); }
    // Forgets the texts, keeping the room.
    void clear() { size_ = 0; }
    // The room left before the pool must grow.
    std::size_t room() const { return capacity_ - size_; }
    // Takes n bytes of the room, which must be there, for a caller to fill
    // later: the pool does not move while others write into what they took.
    char* claim(std::size_t n) {
        char* at = data_.get() + size_;
        size_ += n;
        return at;
    }
    // Room for this many bytes in all; untouched room costs no memory.
    void reserve(std::size_t bytes);

  private:
    // 32-bit references: a playlist file is at most 1 GiB, three times that in
    // UTF-8, and its readers keep each byte of it at most once.
    static constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

    TextRef addLongValue(QByteArrayView utf8);
    char* roomFor(std::size_t bytes);
    TextRef placeValue(char* at, int width, std::size_t size);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace korvelin::entries
