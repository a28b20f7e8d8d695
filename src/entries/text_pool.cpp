#include "text_pool.h"

#include "playlist/windows1251.h"

#include <limits>
#include <new>

namespace korvelin::entries {

namespace {

// 32-bit references: a playlist file is at most 1 GiB, three times that in
// UTF-8, and its readers keep each byte of it at most once.
void checkRoom(qsizetype have, qsizetype more) {
    if (have + more > static_cast<qsizetype>(std::numeric_limits<std::uint32_t>::max()))
        throw std::bad_alloc();
}

}  // namespace

TextRef TextPool::add(QByteArrayView utf8) {
    checkRoom(bytes_.size(), utf8.size());
    const TextRef ref{static_cast<std::uint32_t>(bytes_.size()),
                      static_cast<std::uint32_t>(utf8.size())};
    bytes_.append(utf8.data(), utf8.size());
    return ref;
}

TextRef TextPool::add(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return add(QByteArrayView(utf8));
}

std::uint32_t TextPool::append(const TextPool& other) {
    return add(QByteArrayView(other.bytes_)).begin;
}

TextRef TextPool::addWindows1251(QByteArrayView bytes) {
    checkRoom(bytes_.size(), 3 * bytes.size());
    const auto begin = static_cast<std::uint32_t>(bytes_.size());
    appendWindows1251AsUtf8(bytes_, bytes);
    return {begin, static_cast<std::uint32_t>(bytes_.size() - begin)};
}

}  // namespace korvelin::entries
