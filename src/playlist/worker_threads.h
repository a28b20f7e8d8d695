#pragma once

// The one way the core starts threads for work spread over the processors
// (the chunked reading, the check's stat calls): as many as the system gives,
// joined before the work's state goes away.

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace korvelin::playlist {

class WorkerThreads {
  public:
    WorkerThreads() = default;
    ~WorkerThreads() { join(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts up to count threads, each running work(); fewer when the system
    // refuses more, in which case the caller's own thread does the rest.
    template <typename Work>
    void start(int count, const Work& work) {
        threads_.reserve(threads_.size() + static_cast<std::size_t>(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    // Waits for every thread started.
    void join() {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }
    std::size_t size() const { return threads_.size(); }

  private:
    std::vector<std::thread> threads_;
};

}  // namespace korvelin::playlist
