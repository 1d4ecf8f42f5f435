// The ordered pool: results in the order given whatever the threads, each
// work's exception in its own place, and what it holds bounded by weight;
// the ordered list on it: items in order, never far ahead of the taker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/orderedpool.h"

namespace {

// Work that takes a different while for each index, so that later work
// often finishes first.
void Busy(int i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 400)); }

// Work k of ten: 3 and 7 fail, and 7 is over long before 3.
std::string TwoOfTenFail(std::size_t k) {
    // Work 3 is held back 30 ms, so work 7 has already failed; its error must still wait for its
    // turn after 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(k == 3 ? 30 : 0));
    if (k == 3 || k == 7) throw std::runtime_error("work " + std::to_string(k));
    return std::to_string(k);
}
// Each failure stands in its work's place as its message.
const std::vector<std::string> kTwoOfTenFailed{"0", "1", "2", "work 3", "4", "5", "6", "work 7", "8", "9"};

// Ten results taken in turn, a failure by its message.
template <class P>
std::vector<std::string> TakeTen(P& pool) {
    // A Take that throws still counts as one of the ten, recorded by its message.
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) {
        try {
            got.push_back(pool.Take());
        } catch (const std::runtime_error& e) {
            got.push_back(e.what());
        }
    }
    return got;
}

}  // namespace

TEST(OrderedPool, ResultsComeInTheOrderGivenWhateverTheThreads) {
    for (int threads : {0, 1, 3, 8}) {
        // The second argument is the weight limit; 300 works of weight 100 total 30000, well under
        // 1 << 20, so Room never refuses here and all 300 are given before the first Take.
        plat::TOrderedPool<int> pool(threads, 1 << 20);
        std::vector<int> got;
        int given = 0;
        while (got.size() < 300) {
            while (given < 300 && pool.Room(100)) {
                // Busy gives each index a different delay (1 takes 319 µs, 2 takes 238 µs, 3 takes
                // 157 µs), so later work often finishes first and ordering cannot come from
                // finishing order.
                pool.Give(100, [i = given] {
                    Busy(i);
                    return i;
                });
                ++given;
            }
            got.push_back(pool.Take());
        }
        std::vector<int> expected(300);
        for (int i = 0; i < 300; ++i) expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(got, expected) << threads << " threads";
    }
}

TEST(OrderedPool, EachExceptionComesInThePlaceOfItsWork) {
    for (int threads : {0, 4}) {
        plat::TOrderedPool<std::string> pool(threads, 1 << 20);
        // Each work weighs 1; ten are given before anything is taken.
        for (std::size_t k = 0; k < 10; ++k) pool.Give(1, [k] { return TwoOfTenFail(k); });
        EXPECT_EQ(TakeTen(pool), kTwoOfTenFailed) << threads << " threads";
        // Once every given result has been taken, another Take is a logic error rather than a
        // wait.
        EXPECT_THROW(pool.Take(), std::logic_error);
    }
}

TEST(OrderedPool, RoomCountsTheBytesGivenAndNotTaken) {
    plat::TOrderedPool<int> pool(2, 100);
    EXPECT_TRUE(pool.Room(500));  // work of any size is let in when nothing else is
    pool.Give(60, [] { return 1; });
    // 60 + 40 = 100 reaches the limit exactly and is allowed; 60 + 41 = 101 is not.
    EXPECT_TRUE(pool.Room(40));
    EXPECT_FALSE(pool.Room(41));
    pool.Give(40, [] { return 2; });
    EXPECT_EQ(pool.InFlight(), 100);
    EXPECT_FALSE(pool.Room(1));
    // Taking the first result frees its 60, leaving 40 in flight: 40 + 60 fits, 40 + 61 does not.
    EXPECT_EQ(pool.Take(), 1);
    EXPECT_TRUE(pool.Room(60));
    EXPECT_FALSE(pool.Room(61));
    EXPECT_EQ(pool.Take(), 2);
    EXPECT_EQ(pool.InFlight(), 0);
}

// Fifty 20 ms works on two threads; after one Take the pool is destroyed, which must wait for the
// works already running and start none of the rest.
TEST(OrderedPool, DroppedWithWorkLeftItFinishesWhatRunsAndStartsNoMore) {
    std::atomic<int> started{0}, finished{0};
    {
        plat::TOrderedPool<int> pool(2, 1 << 20);
        for (int i = 0; i < 50; ++i)
            pool.Give(1, [&] {
                ++started;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++finished;
                return 0;
            });
        pool.Take();
    }
    EXPECT_EQ(started.load(), finished.load());
    EXPECT_LT(started.load(), 50);
}

TEST(OrderedList, ItemsComeInOrderAndNeverRunFurtherAheadThanAllowed) {
    for (std::size_t threads : {1, 2, 8}) {
        for (std::size_t ahead : {1, 3, 32}) {
            std::atomic<std::size_t> taken{0}, mostAhead{0};
            std::vector<std::size_t> got;
            {
                // 200 items, made by fn(k) on the given number of threads, with at most ahead
                // items running past the one being taken.
                plat::TOrderedList<std::size_t> list(200, threads, ahead, [&](std::size_t k) {
                    // Item k may start once item k - ahead has been taken.
                    const std::size_t past = k + 1 - std::min(k + 1, taken.load());
                    std::size_t seen = mostAhead.load();
                    // Raises mostAhead to past unless it is already higher; a failed exchange
                    // reloads seen and retries.
                    while (past > seen && !mostAhead.compare_exchange_weak(seen, past)) {
                    }
                    Busy(static_cast<int>(k));
                    return k;
                });
                for (std::size_t i = 0; i < 200; ++i) {
                    got.push_back(list.Take());
                    ++taken;
                }
                EXPECT_THROW(list.Take(), std::logic_error);
            }
            std::vector<std::size_t> expected(200);
            for (std::size_t i = 0; i < 200; ++i) expected[i] = i;
            EXPECT_EQ(got, expected) << threads << " threads, " << ahead << " ahead";
            // With one thread the list may only run the item about to be taken; with more it may
            // run up to ahead of them.
            EXPECT_LE(mostAhead.load(), threads > 1 ? ahead : 1) << threads << " threads, " << ahead << " ahead";
        }
    }
}

TEST(OrderedList, TheFirstFailureInOrderIsRaisedFirstAndTheRestStillCome) {
    for (std::size_t threads : {1, 4}) {
        // Ahead is 8, so work 7 can finish long before work 3, yet 3's failure is raised first.
        plat::TOrderedList<std::string> list(10, threads, 8, TwoOfTenFail);
        EXPECT_EQ(TakeTen(list), kTwoOfTenFailed) << threads << " threads";
    }
}

TEST(OrderedList, DroppedPartWayItFinishesWhatRunsAndStartsNoMore) {
    std::atomic<int> started{0}, finished{0};
    {
        // 100 items of 10 ms on four threads with 16 allowed ahead.
        plat::TOrderedList<int> list(100, 4, 16, [&](std::size_t) {
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++finished;
            return 0;
        });
        list.Take();
        list.Take();
    }
    EXPECT_EQ(started.load(), finished.load());
    // Two items taken plus at most 16 ahead bounds how many can have started before the list is
    // dropped.
    EXPECT_LE(started.load(), 2 + 16);
}
