// What one converter run costs the build: the start of a program that does
// nothing (the floor every GIF pays), and gif2png on the sample book's small
// GIF and on a large one (BENCH_GIF, by default the largest of the SQLite
// documentation, 330 x 478), from one thread and from as many as the
// build's pool runs. Process starts do not scale with cores on every
// machine; compare the items per second of 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// A folder per thread, holding its own copy of the GIF (the PNG goes beside it).
struct ThreadFolder {
    std::string path;
    explicit ThreadFolder(int thread) {
        path = (fs::temp_directory_path() / ("lorvane-bench-conv-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(thread)))
                   .string();
        fs::create_directories(path);
    }
    ~ThreadFolder() { fs::remove_all(path); }
};

void Run(benchmark::State& state, const std::string& program, const std::string& gif) {
    ThreadFolder folder(state.thread_index());
    std::string copy;
    if (!gif.empty() && !fs::exists(gif)) {
        state.SkipWithError((gif + " is not there").c_str());
        return;
    }
    if (!gif.empty()) {
        copy = folder.path + "/" + fs::path(gif).filename().string();
        fs::copy_file(gif, copy, fs::copy_options::overwrite_existing);
    }
    for (auto _ : state) {
        const auto end = plat::RunProcess(program, copy.empty() ? std::vector<std::string>{} : std::vector{copy},
                                          folder.path, 60000);
        if (end != plat::TProcessEnd::Exited) state.SkipWithError("the program did not finish");
    }
    state.SetItemsProcessed(state.iterations());
}

void Nothing(benchmark::State& state) { Run(state, LORVANE_NOOP_PATH, {}); }
void SmallGif(benchmark::State& state) { Run(state, LORVANE_GIF2PNG_PATH, LORVANE_SMALL_GIF); }
void LargeGif(benchmark::State& state) {
    const char* gif = std::getenv("BENCH_GIF");
    Run(state, LORVANE_GIF2PNG_PATH, gif && *gif ? gif : "/usr/share/doc/sqlite3/xkcd-git.gif");
}

}  // namespace

BENCHMARK(Nothing)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SmallGif)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(LargeGif)->Threads(1)->Threads(8)->UseRealTime();
