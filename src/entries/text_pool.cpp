#include "text_pool.h"

#include "playlist/bulk_memory.h"
#include "playlist/windows1251.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace korvelin::entries {

TextPool::TextPool(TextPool&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextPool& TextPool::operator=(TextPool&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

TextPool::TextPool(const TextPool& other) {
    append(other);
}

TextPool& TextPool::operator=(const TextPool& other) {
    if (this != &other) {
        TextPool copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TextPool::reserve(std::size_t bytes) {
    if (bytes <= capacity_)
        return;
    if (bytes > kMaxBytes + 16)
        throw std::bad_alloc();
    // Left uninitialised: its pages are first touched when texts go in.
    std::unique_ptr<char[]> bigger(new char[bytes]);
    // A large load's texts fill some 50 MB: in huge pages, a few dozen faults
    // instead of some 13,000.
    playlist::adviseHugePages(bigger.get(), bytes);
    if (size_ > 0)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = bytes;
}

char* TextPool::roomFor(std::size_t bytes) {
    if (size_ + bytes > kMaxBytes)
        throw std::bad_alloc();
    if (size_ + bytes > capacity_)
        reserve(std::max({size_ + bytes, 2 * capacity_, std::size_t{4096}}));
    return data_.get() + size_;
}

TextRef TextPool::add(QByteArrayView utf8) {
    const auto n = static_cast<std::size_t>(utf8.size());
    char* at = roomFor(n);
    if (n > 0)
        std::memcpy(at, utf8.data(), n);
    const TextRef ref{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(n)};
    size_ += n;
    return ref;
}

TextRef TextPool::add(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return add(QByteArrayView(utf8));
}

TextRef TextPool::addWindows1251(QByteArrayView bytes) {
    // Each byte takes at most three in UTF-8, and the writer stores up to three
    // bytes beyond the end.
    char* at = roomFor(3 * static_cast<std::size_t>(bytes.size()) + 3);
    const char* end =
        playlist::writeWindows1251AsUtf8(bytes.data(), bytes.data() + bytes.size(), at);
    const TextRef ref{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(end - at)};
    size_ += ref.size;
    return ref;
}

namespace {

// The bytes a length takes, seven bits a byte.
int lengthWidth(std::size_t size) {
    int width = 1;
    while (size >>= 7)
        ++width;
    return width;
}

}  // namespace

// The length goes before the bytes, read backwards from their start: the
// byte next to them holds its lowest seven bits, and a top bit set says
// more come before. A Windows-1251 value is given the width of its longest
// possible UTF-8, whose unused high groups stay zero.
TextRef TextPool::placeValue(char* at, int width, std::size_t size) {
    auto* p = reinterpret_cast<unsigned char*>(at + width);
    for (int i = 0; i < width; ++i)
        *--p =
            static_cast<unsigned char>(((size >> (7 * i)) & 0x7FU) | (i + 1 < width ? 0x80U : 0U));
    const TextRef ref{static_cast<std::uint32_t>(size_ + static_cast<std::size_t>(width)),
                      static_cast<std::uint32_t>(size)};
    size_ += static_cast<std::size_t>(width) + size;
    return ref;
}

TextRef TextPool::addLongValue(QByteArrayView utf8) {
    const auto n = static_cast<std::size_t>(utf8.size());
    const int width = lengthWidth(n);
    char* at = roomFor(static_cast<std::size_t>(width) + n);
    if (n > 0)
        std::memcpy(at + width, utf8.data(), n);
    return placeValue(at, width, n);
}

TextRef TextPool::addValue(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return addValue(QByteArrayView(utf8));
}

TextRef TextPool::addValueWindows1251(QByteArrayView bytes) {
    const auto most = 3 * static_cast<std::size_t>(bytes.size());
    const int width = lengthWidth(most);
    // The writer stores up to three bytes beyond the end.
    char* at = roomFor(static_cast<std::size_t>(width) + most + 3);
    const char* end =
        playlist::writeWindows1251AsUtf8(bytes.data(), bytes.data() + bytes.size(), at + width);
    return placeValue(at, width, static_cast<std::size_t>(end - (at + width)));
}

std::uint32_t TextPool::append(const TextPool& other) {
    return add(QByteArrayView(other.data_.get(), static_cast<qsizetype>(other.size_))).offset;
}

}  // namespace korvelin::entries
