#pragma once

// A stat that does not answer for chosen names until it is let go, as one on
// a network share that went away; other names go to the system's.

#include "entries/playlist_check.h"

#include <QByteArray>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvelin::testing {

class BlockingStat {
  public:
    // Calls on paths that contain name are held.
    explicit BlockingStat(QByteArray name) : state_(std::make_shared<State>()) {
        state_->name = std::move(name);
    }
    // Lets every held call go, so that nothing is left waiting after a test.
    ~BlockingStat() { release(); }
    BlockingStat(const BlockingStat&) = delete;
    BlockingStat& operator=(const BlockingStat&) = delete;

    // The stand-in; it keeps the state alive for a worker left behind.
    entries::StatCall call() const {
        return [state = state_](const char* path, struct stat* info) {
            {
                std::unique_lock lock(state->mutex);
                ++state->calls;
                if (QByteArrayView(path).contains(state->name)) {
                    ++state->held;
                    state->changed.notify_all();
                    // Bounded, so that a fault makes a test fail instead of hang.
                    if (!state->changed.wait_for(lock, kLongest, [&] { return state->released; }))
                        state->timedOut = true;
                    --state->held;
                    state->changed.notify_all();
                }
            }
            return ::stat(path, info);
        };
    }

    // Waits until a call is held.
    bool waitUntilHeld() const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, kLongest, [&] { return state_->held > 0; });
    }
    // Calls held now; calls made in all.
    int held() const {
        return locked([](const State& s) { return s.held; });
    }
    int calls() const {
        return locked([](const State& s) { return s.calls; });
    }
    // Whether a held call gave up waiting: nothing let it go in time.
    bool timedOut() const {
        return locked([](const State& s) { return s.timedOut; });
    }

    void release() const {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

  private:
    static constexpr std::chrono::seconds kLongest{20};

    struct State {
        QByteArray name;
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        bool timedOut = false;
        int held = 0;
        int calls = 0;
    };

    template <typename Read>
    int locked(Read read) const {
        const std::lock_guard lock(state_->mutex);
        return read(*state_);
    }

    std::shared_ptr<State> state_;
};

}  // namespace korvelin::testing
