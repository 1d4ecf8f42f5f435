/*
 * Keeps given files as slots in a deque, oldest first, with started_ counting how many from the
 * front the workers have claimed. Give only queues a slot; Start wakes idle workers when unclaimed
 * slots exist; each worker claims the next slot by index, skips or prepares it, and marks it done.
 * Take waits for the front slot alone, so entries come back in given order even when later ones
 * finish first. All slot state is guarded by mutex_.
 */
#include "compresspool.h"

#include <stdexcept>
#include <utility>

namespace maker {

TCompressPool::TCompressPool(int threads, std::size_t window, std::int64_t maxEntrySize, std::uint8_t format,
                             std::uint8_t level, std::uint8_t strategy, std::function<bool(const std::string&)> skip)
    : window_(window > 0 ? window : 1),
      maxEntrySize_(maxEntrySize),
      format_(format),
      level_(level),
      strategy_(strategy),
      skip_(std::move(skip)) {
    // If creating a later thread throws, the ones already running are stopped and joined before
    // rethrowing, since destroying a joinable std::thread terminates the program.
    try {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
        throw;
    }
}

TCompressPool::~TCompressPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::size_t TCompressPool::Outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

void TCompressPool::Give(const std::string& file, const std::string& streamName) {
    auto slot = std::make_unique<Slot>();
    slot->file = file;
    slot->streamName = streamName;
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(std::move(slot));
}

void TCompressPool::Start() {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a waiting worker needs waking, and only when some slot has not been claimed yet.
        wake = idle_ > 0 && started_ < slots_.size();
    }
    if (wake) work_.notify_all();
}

TCompressPool::Taken TCompressPool::Take(hhfs::THHFSPreparedEntry& entry) {
    Start();
    std::unique_ptr<Slot> slot;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (slots_.empty()) throw std::logic_error("TCompressPool::Take: nothing given");
        wanted_ = slots_.front().get();
        // wanted_ lets a worker wake Take only for this slot, not for each slot that finishes.
        done_.wait(lock, [this] { return slots_.front()->done; });
        wanted_ = nullptr;
        slot = std::move(slots_.front());
        slots_.pop_front();
        // The front slot was claimed (it is done), so removing it shifts every index down by one;
        // started_ follows.
        --started_;
    }
    if (slot->error) std::rethrow_exception(slot->error);
    if (slot->skipped) return Taken::Skipped;
    if (!slot->fits) return Taken::TooBig;
    entry = std::move(slot->entry);
    return Taken::Entry;
}

void TCompressPool::Work() {
    for (;;) {
        Slot* slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            work_.wait(lock, [this] { return stop_ || started_ < slots_.size(); });
            --idle_;
            if (stop_) return;
            // Claims the slot at index started_. The slot stays in the deque until Take removes it
            // after it is done.
            slot = slots_[started_++].get();
        }
        // The slot stays in slots_ until it is done, so it outlives this work.
        try {
            slot->skipped = skip_ && skip_(slot->file);
            if (!slot->skipped)
                slot->fits = hhfs::HHFS_PrepareFile(slot->file, slot->streamName, format_, level_, strategy_,
                                                    maxEntrySize_, slot->entry);
        } catch (...) {
            slot->error = std::current_exception();
        }
        bool wanted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot->done = true;
            wanted = slot == wanted_;
        }
        if (wanted) done_.notify_one();
    }
}

}  // namespace maker
