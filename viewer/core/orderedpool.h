// Work that scales with the book (inflating, checking, scanning entries) on a
// few threads, whose results the calling thread takes in list order: what it
// does with them, and when it stops, never depends on the number of threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cores.h"

namespace viewer {

// Threads for a pool of items: wanted when it is not 0, else one per core we
// may run on, at most 16 (past that the taking thread sets the pace); never
// more than the items, at least one.
inline std::size_t PoolThreads(unsigned wanted, std::size_t items) {
    constexpr std::size_t kMaxThreads = 16;
    const std::size_t cores = static_cast<std::size_t>(plat::UsableCores());
    const std::size_t n = wanted > 0 ? wanted : std::min(cores, kMaxThreads);
    return std::max<std::size_t>(1, std::min(n, items));
}

// Item k's result is made by work(k), which must not throw: a failure is
// part of its result. With one thread Take runs work itself and no thread is
// started. Otherwise the workers run at most ahead items past the one taken
// next, so that many results (or the files behind them) never pile up.
template <class R>
class TOrderedPool {
public:
    TOrderedPool(std::size_t count, std::size_t threads, std::size_t ahead, std::function<R(std::size_t)> work)
        : count_(count), window_(std::max<std::size_t>(ahead, 1)), work_(std::move(work)) {
        threads = std::min(threads, count);
        if (threads <= 1) return;
        slots_.resize(window_);
        workers_.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    }

    // Stops the workers after the item each is on; results not taken go.
    ~TOrderedPool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        workReady_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    TOrderedPool(const TOrderedPool&) = delete;
    TOrderedPool& operator=(const TOrderedPool&) = delete;

    // The next item's result, items 0, 1, 2 ... in turn; waits until it is made.
    R Take() {
        const std::size_t k = taken_;
        if (workers_.empty()) {
            ++taken_;
            return work_(k);
        }
        bool wake;
        R result;
        {
            std::unique_lock<std::mutex> lock(m_);
            TSlot& ready = slots_[k % window_];
            if (!ready.done) {
                waiting_ = true;
                slotDone_.wait(lock, [&] { return ready.done; });
                waiting_ = false;
            }
            result = std::move(ready.result);
            ready = TSlot();
            taken_ = k + 1;
            // Each hand-over costs a wake-up, dearer than a small item:
            // workers are woken once there is room for all that wait.
            const std::size_t room = taken_ + window_ - next_;
            wake = idle_ > 0 && room >= std::min(idle_, count_ - next_);
        }
        if (wake) workReady_.notify_all();
        return result;
    }

private:
    struct TSlot {
        bool done = false;
        R result{};
    };

    void Work() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            while (!stop_ && next_ < count_ && next_ >= taken_ + window_) {
                ++idle_;
                workReady_.wait(lock);
                --idle_;
            }
            if (stop_ || next_ >= count_) return;
            const std::size_t k = next_++;
            lock.unlock();
            R result = work_(k);
            lock.lock();
            // Item k - window was taken before k could be claimed: the slot is free.
            TSlot& slot = slots_[k % window_];
            slot.result = std::move(result);
            slot.done = true;
            // The taker is woken only for the very item it waits for.
            if (waiting_ && k == taken_) slotDone_.notify_one();
        }
    }

    const std::size_t count_, window_;
    std::function<R(std::size_t)> work_;
    std::vector<TSlot> slots_;  // item k waits in slots_[k % window_]
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable workReady_, slotDone_;
    std::size_t next_ = 0, taken_ = 0, idle_ = 0;
    bool stop_ = false, waiting_ = false;
};

}  // namespace viewer
