#include "bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace korvelin::playlist {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The whole pages of a given size inside a region, as [begin, end).
std::pair<std::uintptr_t, std::uintptr_t> innerPages(const void* data, std::size_t bytes,
                                                     std::uintptr_t page) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    return {(start + page - 1) & ~(page - 1), (start + bytes) & ~(page - 1)};
}

}  // namespace

void* mapStorage(std::size_t bytes) {
#ifdef __linux__
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return data;
#else
    return ::operator new(bytes);
#endif
}

void unmapStorage(void* data, std::size_t bytes) noexcept {
#ifdef __linux__
    ::munmap(data, bytes);
#else
    (void)bytes;
    ::operator delete(data);
#endif
}

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto [begin, end] = innerPages(data, bytes, kHugePage);
    if (end > begin)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): page bounds are computed as integers
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PagePrefault::start() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    wait();
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pages;
    for (const auto& [data, bytes] : regions_) {
        const auto range = innerPages(data, bytes, 4096);
        if (range.second > range.first)
            pages.push_back(range);
    }
    regions_.clear();
    if (pages.empty())
        return;
    auto fault = [pages = std::move(pages)]() mutable {
        // All buffers grow together, so they are faulted in slice by slice,
        // staying ahead of the builder in each.
        for (bool more = true; more;) {
            more = false;
            for (auto& [begin, end] : pages) {
                if (begin == end)
                    continue;
                const std::uintptr_t sliceEnd = std::min(end, begin + kHugePage);
                // Fails harmlessly on an old kernel or a range freed meanwhile.
                // NOLINTNEXTLINE(performance-no-int-to-ptr): as in adviseHugePages
                ::madvise(reinterpret_cast<void*>(begin), sliceEnd - begin, MADV_POPULATE_WRITE);
                begin = sliceEnd;
                more = more || begin != end;
            }
        }
    };
    try {
        thread_ = std::thread(std::move(fault));
    } catch (const std::system_error&) {
        // No thread to be had: the builder then faults its pages in itself.
    }
#else
    regions_.clear();
#endif
}

void PagePrefault::wait() {
    if (thread_.joinable())
        thread_.join();
}

void PrefaultAhead::ahead(const void* data, std::size_t used, std::size_t capacity) {
    if (data != data_) {
        data_ = data;
        faultedTo_ = 0;
    }
    // A new window once the writer is half way into the last one: the thread
    // has had half a window's writing to fault it in.
    if (used + window_ / 2 <= faultedTo_ || faultedTo_ >= capacity)
        return;
    const std::size_t from = std::max(faultedTo_, used);
    const std::size_t to = std::min(capacity, from + window_);
    prefault_.add(static_cast<const char*>(data) + from, to - from);
    prefault_.start();
    faultedTo_ = to;
}

}  // namespace korvelin::playlist
