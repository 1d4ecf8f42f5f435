/*
 * Counts the cores this process may run on, preferring its affinity mask over
 * hardware_concurrency, and sizes worker pools from that count.
 */
#include "cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace plat {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

std::size_t PoolThreads(unsigned wanted, std::size_t items) {
    constexpr std::size_t kMaxThreads = 16;
    const std::size_t cores = static_cast<std::size_t>(UsableCores());
    const std::size_t n = wanted > 0 ? wanted : std::min(cores, kMaxThreads);
    // Example: wanted 0 on 32 cores with 5 items gives min(16, 5) = 5 threads; with 0 items the
    // result is still 1.
    return std::max<std::size_t>(1, std::min(n, items));
}

}  // namespace plat
