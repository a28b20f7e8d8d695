#pragma once

// One hash table for the entries' numbers and the check's repeats: it holds
// places in a vector of the caller's, found by a key that the item at each
// place holds, in eight bytes a slot. Open addressing, linear probing, at most
// half full. The hashes are seeded anew in every process, so that no file can
// be made whose keys all fall on one slot and make the reading quadratic.

#include "zeroed_array.h"

#include <QByteArrayView>

#include <cstdint>

namespace korvelin::entries {

std::uint64_t seededHash(std::int64_t number);
std::uint64_t seededHash(QByteArrayView bytes);

class PlaceTable {
  public:
    // Room for expected places before the table grows.
    explicit PlaceTable(std::size_t expected = 0) { reserve(expected); }

    // The place recorded for the key that hash is of and that same(recorded)
    // holds for; when none is, records place and returns it. hash must be
    // the same for every place of one key.
    template <class Same>
    std::uint32_t findOrAdd(std::uint64_t hash, std::uint32_t place, const Same& same) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        std::size_t i = static_cast<std::size_t>(hash) & mask_;
        for (std::size_t probe = 0;; ++probe, i = (i + 1) & mask_) {
            if (slots_[i].placeOn == 0) {
                slots_[i] = {place + 1, static_cast<std::uint32_t>(hash)};
                ++count_;
                if (probe > longestProbe_)
                    longestProbe_ = probe;
                return place;
            }
            if (slots_[i].hash == static_cast<std::uint32_t>(hash) && same(slots_[i].placeOn - 1))
                return slots_[i].placeOn - 1;
        }
    }

    void clear();
    // How far the farthest place lies from the slot its hash names: what the
    // seed keeps small whatever the keys.
    std::size_t longestProbe() const { return longestProbe_; }

  private:
    // The low half of the hash is kept beside the place, so that most slots
    // of other keys are passed over without looking at the caller's items.
    // An empty slot is zero bytes: the pages of slots never written, as in a
    // playlist that repeats one file, cost nothing.
    struct Slot {
        std::uint32_t placeOn;  // the place + 1; 0 for none
        std::uint32_t hash;
    };

    void reserve(std::size_t expected);
    void grow();

    ZeroedArray<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::size_t longestProbe_ = 0;
};

}  // namespace korvelin::entries
