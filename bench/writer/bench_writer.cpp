// Writer throughput: many small entries, one large one, and MD5 beside deflate.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "bench/corpus.h"
#include "container/hhfs.h"

namespace {

using bench::Corpus;

// Every benchmark writes to this one path and removes it at the end; the process id keeps two runs
// at once apart.
std::string TempFile() {
    return (std::filesystem::temp_directory_path() / ("lorvane-bench-" + std::to_string(getpid()) + ".hhf")).string();
}

void SmallEntries(benchmark::State& state) {
    auto data = Corpus(2000);
    std::string path = TempFile();
    for (auto _ : state) {
        // Each iteration opens a fresh writer on the same path, so the file is replaced rather
        // than grown.
        hhfs::THHFSFileWriter w(path);
        for (int i = 0; i < 10000; ++i) {
            w.BeginStream("user-data\\pages\\p" + std::to_string(i) + ".htm", 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelBest);
            w.Write(data.data(), static_cast<std::int32_t>(data.size()));
        }
        w.Close();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    // Counts uncompressed input: 10000 entries × 2000 bytes = 20,000,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * 10000 * static_cast<std::int64_t>(data.size()));
    std::filesystem::remove(path);
}

void LargeEntry(benchmark::State& state) {
    // 100 << 20 = 104,857,600 bytes, one 100 MiB entry.
    const std::size_t size = 100u << 20;
    auto data = Corpus(size);
    // Arg(0) and Arg(1) pick format 0 (stored as it is) and format 1 (zlib).
    std::uint8_t format = static_cast<std::uint8_t>(state.range(0));
    std::string path = TempFile();
    for (auto _ : state) {
        hhfs::THHFSFileWriter w(path);
        plat::TReadOnlyMemoryStream src(data.data(), static_cast<std::int64_t>(data.size()));
        // With RaiseErrors a failed add throws instead of returning a code that would go unchecked
        // here.
        w.AddData("", "big", &src, false,
                  {.Entry = {.CompressionFormat = format,
                             .CompressionLevel = hhfs::hhfsLevelBest,
                             .CompressionStrategy = hhfs::hhfsStrategyDefault},
                   .RaiseErrors = true});
        w.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    std::filesystem::remove(path);
}

void MD5Only(benchmark::State& state) {
    auto data = Corpus(16u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(plat::MD5Of(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void DeflateOnly(benchmark::State& state) {
    auto data = Corpus(16u << 20);
    // compressBound is the worst-case output size, so compress2 always has room; n is reset each
    // pass because compress2 overwrites it with the packed length.
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(data.size())));
    for (auto _ : state) {
        uLongf n = static_cast<uLongf>(out.size());
        // Level 9 is what hhfsLevelBest means for zlib, so this times bare deflate at the writer's
        // level.
        compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

}  // namespace

BENCHMARK(SmallEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MD5Only)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
