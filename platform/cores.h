// How many threads a pool of CPU-bound work should run.
#pragma once

#include <cstddef>

namespace plat {

// The cores this process may run on (its affinity, so taskset counts), at least 1.
int UsableCores();

// Threads for a pool of items whose results one thread takes: wanted when it
// is not 0, else one per usable core, at most 16 (past that the taking
// thread sets the pace); never more than the items, at least one.
std::size_t PoolThreads(unsigned wanted, std::size_t items);

}  // namespace plat
