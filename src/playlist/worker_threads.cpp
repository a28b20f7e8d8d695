/*
 * Hands one job at a time to threads that sleep between jobs. run() posts the job and the number
 * of places in it, loop() fills a place and counts its thread in and out, and wait() closes the
 * places left and sleeps until no thread is inside. One mutex guards all of this except the call
 * of the job itself.
 */
#include "worker_threads.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace korvelin::playlist {

struct KeptWorkers::State {
    std::mutex mutex;
    std::condition_variable wake;  // a job to take, or the end
    std::condition_variable idle;  // no thread in the job
    std::function<void()> job;
    int toTake = 0;
    int running = 0;
    bool quit = false;
    WorkerThreads threads;

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return quit || toTake > 0; });
            if (quit)
                return;
            // A thread that finishes early may come round and take a second place, so the job must
            // allow that.
            --toTake;
            ++running;
            lock.unlock();
            job();  // left alone until no thread runs it
            lock.lock();
            if (--running == 0)
                idle.notify_all();
        }
    }
};

KeptWorkers::KeptWorkers(int count) : state_(std::make_unique<State>()) {
    // The bare pointer holds because the destructor joins the threads before state_ goes.
    state_->threads.start(count, [s = state_.get()] { s->loop(); });
}

KeptWorkers::~KeptWorkers() {
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
    }
    state_->wake.notify_all();
    state_->threads.join();
}

int KeptWorkers::size() const {
    return static_cast<int>(state_->threads.size());
}

void KeptWorkers::run(int count, std::function<void()> job) {
    int taking = 0;
    {
        std::lock_guard lock(state_->mutex);
        state_->job = std::move(job);
        taking = state_->toTake = std::min(count, size());
    }
    // Only as many as take the job are woken.
    for (int i = 0; i < taking; ++i)
        state_->wake.notify_one();
}

void KeptWorkers::wait() {
    std::unique_lock lock(state_->mutex);
    state_->toTake = 0;
    state_->idle.wait(lock, [this] { return state_->running == 0; });
    state_->job = nullptr;
}

}  // namespace korvelin::playlist
