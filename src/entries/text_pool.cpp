#include "text_pool.h"

#include <limits>
#include <stdexcept>

namespace korvelin::entries {

TextRef TextPool::add(QByteArrayView utf8) {
    // 32-bit references: a playlist file is at most 1 GiB, three times that in UTF-8.
    if (bytes_.size() + utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text pool full");
    const TextRef ref{static_cast<std::uint32_t>(bytes_.size()),
                      static_cast<std::uint32_t>(utf8.size())};
    bytes_.append(utf8.data(), utf8.size());
    return ref;
}

TextRef TextPool::add(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return add(QByteArrayView(utf8));
}

}  // namespace korvelin::entries
