// The one way the benchmark programs run: the container's start-up, every
// registered benchmark as the command line selects, then the shut-down.
#pragma once

namespace bench {

// Answers the program's exit code: 1 for arguments the runner does not know.
int RunBenchmarks(int argc, char** argv);

}  // namespace bench
