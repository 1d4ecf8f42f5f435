// Runs work on several threads ahead of the one thread that uses its results,
// and hands the results back strictly in the order the work was given, so
// that what is made of them never depends on the number of threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

// What is given and not yet taken is bounded by the weight each piece of
// work was given with (the bytes it will hold in memory, or 1 for work
// counted by pieces): the giver asks Room before it gives. Give, Start, Room
// and Take belong to one thread, the taker. A failure of the work is raised
// by the Take of its result, in its place.
template <class R>
class TOrderedPool {
public:
    // threads asked for: with one or none, every piece of work runs in Take
    // and no thread is started; otherwise that many work beside the taker.
    // At most maxWeight given and not taken, though work of any weight is
    // let in when nothing else is.
    TOrderedPool(int threads, std::int64_t maxWeight) : maxWeight_(maxWeight) {
        try {
            for (int i = 0; threads > 1 && i < threads; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    // Drops the work not started and waits for what runs.
    ~TOrderedPool() { Stop(); }
    TOrderedPool(const TOrderedPool&) = delete;
    TOrderedPool& operator=(const TOrderedPool&) = delete;

    bool Room(std::int64_t weight) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.empty() || inFlight_ + weight <= maxWeight_;
    }
    std::int64_t InFlight() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return inFlight_;
    }
    std::int64_t MaxWeight() const { return maxWeight_; }

    // Queues work; the workers hear of it at the next Start (or Take), so
    // that a run of gives costs one wake-up rather than one each.
    void Give(std::int64_t weight, std::function<R()> work) {
        auto slot = std::make_unique<Slot>();
        slot->weight = weight;
        slot->work = std::move(work);
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.push_back(std::move(slot));
        inFlight_ += weight;
    }

    void Start() {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wake = idle_ > 0 && next_ < slots_.size();
        }
        if (wake) work_.notify_all();
    }

    // The result of the oldest work given, waiting for it; work that no
    // worker has started yet runs here. Raises what the work raised.
    R Take() {
        Start();
        std::unique_ptr<Slot> slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (slots_.empty()) throw std::logic_error("TOrderedPool::Take: nothing given");
            Slot* front = slots_.front().get();
            if (next_ == 0) {
                // Started in order: the oldest is not started, so nothing is.
                ++next_;
                lock.unlock();
                Run(*front);
                lock.lock();
            } else {
                wanted_ = front;
                done_.wait(lock, [front] { return front->done; });
                wanted_ = nullptr;
            }
            slot = std::move(slots_.front());
            slots_.pop_front();
            --next_;
            inFlight_ -= slot->weight;
        }
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(*slot->result);
    }

private:
    struct Slot {
        std::int64_t weight = 0;
        std::function<R()> work;
        std::optional<R> result;
        std::exception_ptr error;
        bool done = false;  // under the mutex
    };

    // Runs the work and lets go of it at once: what it holds (an open file)
    // goes with it, not when the result is taken.
    static void Run(Slot& slot) {
        try {
            slot.result.emplace(slot.work());
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.work = nullptr;
    }

    void Work() {
        for (;;) {
            Slot* slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++idle_;
                work_.wait(lock, [this] { return stop_ || next_ < slots_.size(); });
                --idle_;
                if (stop_) return;
                slot = slots_[next_++].get();
            }
            // The slot stays in slots_ until it is done, so it outlives this work.
            Run(*slot);
            bool wanted;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->done = true;
                wanted = slot == wanted_;
            }
            if (wanted) done_.notify_one();
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    const std::int64_t maxWeight_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // work to start, or stop
    std::condition_variable done_;  // work finished
    std::deque<std::unique_ptr<Slot>> slots_;  // given and not taken, oldest first
    std::size_t next_ = 0;                     // slots_ before this index are started
    std::int64_t inFlight_ = 0;                // weight of slots_
    const Slot* wanted_ = nullptr;             // the slot Take waits for
    int idle_ = 0;                             // workers waiting for work
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The results of work(0), work(1) ... work(count - 1), taken in that order,
// made on a pool at most ahead items past the one taken next, so that many
// results (or the files behind them) never pile up.
template <class R>
class TOrderedList {
public:
    TOrderedList(std::size_t count, std::size_t threads, std::size_t ahead, std::function<R(std::size_t)> work)
        : count_(count), work_(std::move(work)), pool_(Threads(threads, count), Window(threads, count, ahead)) {}

    // The next item's result, raising what its work raised; waits until it is made.
    R Take() {
        // Refilled in runs from half empty, so that the workers wake once per run.
        if (pool_.InFlight() <= pool_.MaxWeight() / 2) {
            while (given_ < count_ && pool_.Room(1)) pool_.Give(1, [this, k = given_++] { return work_(k); });
        }
        return pool_.Take();
    }

private:
    static int Threads(std::size_t threads, std::size_t count) {
        return static_cast<int>(std::min({threads, count, std::size_t{1024}}));
    }
    // Alone, the taker makes each result when it wants it.
    static std::int64_t Window(std::size_t threads, std::size_t count, std::size_t ahead) {
        return Threads(threads, count) > 1 ? static_cast<std::int64_t>(std::max<std::size_t>(ahead, 1)) : 1;
    }

    const std::size_t count_;
    std::size_t given_ = 0;
    std::function<R(std::size_t)> work_;
    // Last: stopped before the work it runs goes.
    TOrderedPool<R> pool_;
};

}  // namespace plat
