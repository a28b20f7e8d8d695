#pragma once

#include "bulk_memory.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvelin::playlist {

// An allocator whose resize() leaves the new elements unset, for storage that
// is sized first and filled afterwards, maybe on other threads: each page is
// then first touched, and zeroed by the kernel, by the thread that fills it.
// Large storage is mapped on its own (bulk_memory.h), so that freeing it gives
// its memory back at once.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) >= kMappedStorageBytes)
            return static_cast<T*>(mapStorage(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= kMappedStorageBytes)
            unmapStorage(p, n * sizeof(T));
        else
            std::allocator<T>::deallocate(p, n);
    }

    template <typename U>
    void construct(U*) noexcept {}  // left unset: the filler writes every element
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Storage whose resize() leaves the new elements to be written.
template <typename T>
using FillVector = std::vector<T, UnsetAllocator<T>>;

}  // namespace korvelin::playlist
