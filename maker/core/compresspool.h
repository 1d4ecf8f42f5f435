// Compresses a book's content files on several threads ahead of its writer
// and hands them back strictly in the order they were given, so the book
// comes out as a single thread would write it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "container/hhfs.h"

namespace maker {

class TCompressPool {
public:
    // threads workers; at most window files given and not yet taken, each at
    // most maxEntrySize bytes in memory (larger ones are handed back untouched),
    // which bounds what the pool holds. Entries are compressed with format,
    // level and strategy as HHFS_PrepareFile takes them. A file for which skip
    // (called on the workers, so it must be safe there) is true is not read.
    TCompressPool(int threads, std::size_t window, std::int64_t maxEntrySize, std::uint8_t format,
                  std::uint8_t level, std::uint8_t strategy,
                  std::function<bool(const std::string&)> skip = {});
    // Drops what was not started and waits for what runs.
    ~TCompressPool();
    TCompressPool(const TCompressPool&) = delete;
    TCompressPool& operator=(const TCompressPool&) = delete;

    // Files given and not yet taken.
    std::size_t Outstanding() const;
    std::size_t Window() const { return window_; }
    // Queues a file; the workers hear of it at the next Start (or Take), so
    // that a run of files costs one wake-up rather than one each.
    void Give(const std::string& file, const std::string& streamName);
    void Start();
    // The oldest given file, waiting for it. Raises what preparing it raised.
    // TooBig: the caller adds the file itself.
    enum class Taken { Entry, TooBig, Skipped };
    Taken Take(hhfs::THHFSPreparedEntry& entry);

private:
    struct Slot {
        std::string file, streamName;
        hhfs::THHFSPreparedEntry entry;
        bool fits = false;
        bool skipped = false;
        bool done = false;
        std::exception_ptr error;
    };
    void Work();

    const std::size_t window_;
    const std::int64_t maxEntrySize_;
    const std::uint8_t format_, level_, strategy_;
    const std::function<bool(const std::string&)> skip_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // a slot to start, or stop
    std::condition_variable done_;  // a slot finished
    std::deque<std::unique_ptr<Slot>> slots_;  // given and not taken, oldest first
    std::size_t started_ = 0;                  // slots_ before this index are started
    const Slot* wanted_ = nullptr;             // the slot Take waits for
    int idle_ = 0;                             // workers waiting for work
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace maker
