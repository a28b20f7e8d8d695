#pragma once

// A fixed number of items that start as zero bytes. A large array is fresh
// mapped pages, which cost nothing until written: a table or a record an
// entry of which a playlist writes few slots takes only the pages it writes.

#include "playlist/bulk_memory.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace korvelin::entries {

template <typename T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "items are zero bytes until written");

  public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t count) : size_(count) {
        if (count == 0)
            return;
        if (bytes() >= playlist::kMappedStorageBytes) {
            data_ = static_cast<T*>(playlist::mapStorage(bytes()));
        } else {
            data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
            if (!data_)
                throw std::bad_alloc();
        }
    }
    ZeroedArray(ZeroedArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    ~ZeroedArray() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

  private:
    std::size_t bytes() const { return size_ * sizeof(T); }
    void release() noexcept {
        if (!data_)
            return;
        if (bytes() >= playlist::kMappedStorageBytes)
            playlist::unmapStorage(data_, bytes());
        else
            std::free(data_);
        data_ = nullptr;
        size_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace korvelin::entries
