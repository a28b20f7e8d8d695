#include "place_table.h"

#include <QHashFunctions>

#include <utility>

namespace korvelin::entries {

std::uint64_t seededHash(std::int64_t number) {
    return qHash(number, QHashSeed::globalSeed());
}

std::uint64_t seededHash(QByteArrayView bytes) {
    return qHashBits(bytes.data(), static_cast<std::size_t>(bytes.size()),
                     QHashSeed::globalSeed());
}

void PlaceTable::clear() {
    slots_ = {};
    mask_ = 0;
    count_ = 0;
    longestProbe_ = 0;
}

void PlaceTable::reserve(std::size_t expected) {
    std::size_t size = 64;
    while (size < 2 * expected)
        size *= 2;
    if (size <= slots_.size())
        return;
    ZeroedArray<Slot> old = std::exchange(slots_, ZeroedArray<Slot>(size));
    mask_ = size - 1;
    longestProbe_ = 0;
    // Only the low half of each hash is kept; it names the slot while the
    // table has at most 2^32 of them, far more than a file's entries.
    for (const Slot& slot : old) {
        if (slot.placeOn == 0)
            continue;
        std::size_t i = slot.hash & mask_;
        std::size_t probe = 0;
        while (slots_[i].placeOn != 0) {
            i = (i + 1) & mask_;
            ++probe;
        }
        slots_[i] = slot;
        if (probe > longestProbe_)
            longestProbe_ = probe;
    }
}

void PlaceTable::grow() {
    reserve(slots_.empty() ? 0 : slots_.size());
}

}  // namespace korvelin::entries
