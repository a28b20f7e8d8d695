#pragma once

// The one way the core starts threads for work spread over the processors
// (the chunked reading, the check's stat calls, the entries' closing pass,
// the repair): as many as the system gives, joined before the work's state
// goes away.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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

// Worker threads kept from one reading to the next (ReadOptions::workers),
// for a caller that reads many small inputs in a row, such as the fuzzer:
// starting the threads would cost it more than the readings. One job at a time.
class KeptWorkers {
  public:
    // Starts up to count threads; as many as the system gives.
    explicit KeptWorkers(int count);
    ~KeptWorkers();
    KeptWorkers(const KeptWorkers&) = delete;
    KeptWorkers& operator=(const KeptWorkers&) = delete;

    int size() const;
    // Runs job on up to count of the threads and returns at once; wait()
    // comes before the next.
    void run(int count, std::function<void()> job);
    // Returns once no thread runs the job; a thread that has not taken it yet
    // never will.
    void wait();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs work(i, state) for every i below count, each on whichever of up to
// threads threads (the caller's own among them) asks next, state being what
// makeState() made once for that thread. No index is taken once stop is set,
// by the work or by a throw; the first exception any work throws is thrown
// here once every thread has ended.
template <typename MakeState, typename Work>
void forEachIndex(std::size_t count, int threads, std::atomic<bool>& stop,
                  const MakeState& makeState, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto run = [&] {
        auto state = makeState();
        for (std::size_t i = 0; !stop.load(std::memory_order_relaxed) && (i = next++) < count;) {
            try {
                work(i, state);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
        }
    };
    {
        WorkerThreads workers;
        workers.start(static_cast<int>(std::min<std::size_t>(count, std::max(threads, 1))) - 1,
                      run);
        run();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The same for work(i) that keeps nothing per thread and stops only by a throw.
template <typename Work>
void forEachIndex(std::size_t count, int threads, const Work& work) {
    std::atomic<bool> stop{false};
    forEachIndex(
        count, threads, stop, [] { return 0; }, [&work](std::size_t i, int) { work(i); });
}

}  // namespace korvelin::playlist
