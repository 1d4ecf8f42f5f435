// How many threads a pool of CPU-bound work should run.
#pragma once

namespace plat {

// The cores this process may run on (its affinity, so taskset counts), at least 1.
int UsableCores();

}  // namespace plat
