/*
 * Runs the selected benchmarks between the container's initialize and finalize calls.
 */
#include "bench/main/run.h"

#include <benchmark/benchmark.h>

#include "container/hhfs.h"

namespace bench {

int RunBenchmarks(int argc, char** argv) {
    hhfs::HHFS_Initialize();
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hhfs::HHFS_Finalize();
    return 0;
}

}  // namespace bench
