/*
 * Hands the command line to the shared benchmark runner and returns its exit code.
 */
#include "bench/main/run.h"

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
