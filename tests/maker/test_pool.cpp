// The ordered pool: results in the order given whatever the threads, each
// work's exception in its own place, and what it holds bounded by bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "maker/core/compresspool.h"

namespace {

// Work that takes a different while for each index, so that later work
// often finishes first.
void Busy(int i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 400)); }

}  // namespace

TEST(OrderedPool, ResultsComeInTheOrderGivenWhateverTheThreads) {
    for (int threads : {0, 1, 3, 8}) {
        maker::TOrderedPool<int> pool(threads, 1 << 20);
        std::vector<int> got;
        int given = 0;
        while (got.size() < 300) {
            while (given < 300 && pool.Room(100)) {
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
        maker::TOrderedPool<std::string> pool(threads, 1 << 20);
        for (int i = 0; i < 10; ++i)
            pool.Give(1, [i]() -> std::string {
                // The later failure is over long before the earlier one.
                std::this_thread::sleep_for(std::chrono::milliseconds(i == 3 ? 30 : 0));
                if (i == 3 || i == 7) throw std::runtime_error("work " + std::to_string(i));
                return std::to_string(i);
            });
        std::vector<std::string> got;
        for (int i = 0; i < 10; ++i) {
            try {
                got.push_back(pool.Take());
            } catch (const std::runtime_error& e) {
                got.push_back(e.what());
            }
        }
        EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2", "work 3", "4", "5", "6", "work 7", "8", "9"}))
            << threads << " threads";
        EXPECT_THROW(pool.Take(), std::logic_error);
    }
}

TEST(OrderedPool, RoomCountsTheBytesGivenAndNotTaken) {
    maker::TOrderedPool<int> pool(2, 100);
    EXPECT_TRUE(pool.Room(500));  // work of any size is let in when nothing else is
    pool.Give(60, [] { return 1; });
    EXPECT_TRUE(pool.Room(40));
    EXPECT_FALSE(pool.Room(41));
    pool.Give(40, [] { return 2; });
    EXPECT_EQ(pool.InFlight(), 100);
    EXPECT_FALSE(pool.Room(1));
    EXPECT_EQ(pool.Take(), 1);
    EXPECT_TRUE(pool.Room(60));
    EXPECT_FALSE(pool.Room(61));
    EXPECT_EQ(pool.Take(), 2);
    EXPECT_EQ(pool.InFlight(), 0);
}

TEST(OrderedPool, DroppedWithWorkLeftItFinishesWhatRunsAndStartsNoMore) {
    std::atomic<int> started{0}, finished{0};
    {
        maker::TOrderedPool<int> pool(2, 1 << 20);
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
