#pragma once

// Help for the few large buffers of a big load. A million tracks fill some
// 100 MB, and the kernel hands out and zeroes every new page on first touch:
// with plain pages that is some 25,000 faults, more than the parse itself.

#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

namespace korvelin::playlist {

// Storage from this size on is mapped on its own. Through malloc, freeing a
// large block raises glibc's threshold for mapping blocks to that block's size,
// after which the next loads' storage comes from heaps that keep their pages:
// a window that loads again and again grew with every load.
constexpr std::size_t kMappedStorageBytes = std::size_t{1} << 20;

// Fresh zeroed pages of their own; throws std::bad_alloc when there are none.
void* mapStorage(std::size_t bytes);
void unmapStorage(void* data, std::size_t bytes) noexcept;

// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes).
void adviseHugePages(const void* data, std::size_t bytes);

// Faults in buffers that are about to be filled, on a thread of its own, so
// that the zeroing of their pages runs beside the parse instead of in it. The
// contents are never touched; a buffer freed meanwhile is harmless.
class PagePrefault {
  public:
    PagePrefault() = default;
    ~PagePrefault() { wait(); }
    PagePrefault(const PagePrefault&) = delete;
    PagePrefault& operator=(const PagePrefault&) = delete;

    void add(const void* data, std::size_t bytes) { regions_.emplace_back(data, bytes); }
    void start();
    void wait();

  private:
    std::vector<std::pair<const void*, std::size_t>> regions_;
    std::thread thread_;
};

// Keeps storage that is written from its start on faulted in a window ahead
// of the writing, through a PagePrefault: the zeroing of the pages runs beside
// the writer, and storage sized from an estimate too large costs no more than
// the window.
class PrefaultAhead {
  public:
    explicit PrefaultAhead(std::size_t window) : window_(window) {}
    // The writer is about to write the first used bytes of data's capacity;
    // storage that moved is faulted in afresh.
    void ahead(const void* data, std::size_t used, std::size_t capacity);

  private:
    std::size_t window_;
    const void* data_ = nullptr;
    std::size_t faultedTo_ = 0;
    PagePrefault prefault_;
};

}  // namespace korvelin::playlist
