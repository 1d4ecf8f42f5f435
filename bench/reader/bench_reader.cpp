// Reader speed: opening a book of 50,000 entries, unique naming of 100,000
// identical names, extracting a 100 MiB entry, and extracting a thousand
// small pages to files of their own, as new files and over earlier ones.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "container/hhfs.h"

namespace {

using bench::Corpus;

// Each name carries the process id, so benchmark runs going on at the same time never share a
// book; for example, pid 4242 and "many.hhf" give "lorvane-bench-4242-many.hhf" in the system
// temporary folder.
std::string TempName(const std::string& what) {
    return (std::filesystem::temp_directory_path() / ("lorvane-bench-" + std::to_string(getpid()) + "-" + what))
        .string();
}

// Books are written once per process and removed at exit.
struct Books {
    std::string many = TempName("many.hhf");
    std::string large = TempName("large.hhf");
    std::string out = TempName("out.bin");
    std::string same = TempName("same.hhf");
    std::string pages = TempName("pages");
    // The inner braces end each writer's lifetime before the next writer starts. The large book's
    // writer lives to the end of the constructor.
    Books() {
        auto page = Corpus(500);
        {
            hhfs::THHFSFileWriter w(many);
            for (int i = 0; i < 50000; ++i) {
                w.BeginStream("user-data\\pages\\p" + std::to_string(i) + ".htm", 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelFastest);
                w.Write(page.data(), static_cast<std::int32_t>(page.size()));
            }
        }
        {
            hhfs::THHFSFileWriter w(same);
            for (int i = 0; i < 100000; ++i) w.BeginStream("x");
        }
        // 100 << 20 is 104,857,600 bytes, that is 100 MiB.
        auto big = Corpus(100 << 20);
        hhfs::THHFSFileWriter w(large);
        w.BeginStream("stored.bin");
        w.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
        // These are the same bytes as stored.bin, so the two ExtractLargeEntry cases differ only
        // in deflation.
        w.BeginStream("deflated.bin", 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelDefault);
        w.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
    }
    ~Books() {
        std::error_code ec;
        // With the error_code overload, a file that was never made does not throw. For example,
        // out and pages exist only if the extract benchmarks ran.
        for (const auto& p : {many, large, out, same}) std::filesystem::remove(p, ec);
        std::filesystem::remove_all(pages, ec);
    }
};

// The function-local static is built on the first call, so only the benchmarks that actually run
// pay for writing the books.
Books& TheBooks() {
    static Books books;
    return books;
}

void OpenManyEntries(benchmark::State& state) {
    const std::string& path = TheBooks().many;
    for (auto _ : state) {
        std::int64_t offset;
        if (!hhfs::HHFS_CheckFile(path, offset)) state.SkipWithError("not a book");
        // The Arg(0) and Arg(1) registrations switch the sixth constructor argument.
        hhfs::THHFSFileReader r(path, offset, nullptr, nullptr, {}, state.range(0) != 0, 0);
        // The name differs in case from the written p49999.htm, the last of the 50,000 entries.
        benchmark::DoNotOptimize(r.Entries().FindEntry("user-data\\pages\\P49999.HTM"));
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}

// 100,000 entries of one name, made unique: x, x.1 ... x.99999.
void OpenIdenticalNames(benchmark::State& state) {
    const std::string& path = TheBooks().same;
    for (auto _ : state) {
        hhfs::THHFSFileReader r(path, 0, nullptr, nullptr, {}, true, 0);
        if (r.Entries()[99999].FileName != "x.99999") state.SkipWithError("wrong unique name");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void ExtractLargeEntry(benchmark::State& state) {
    const Books& b = TheBooks();
    // Arg(1) takes the deflated entry and Arg(0) the stored one.
    const char* name = state.range(0) ? "deflated.bin" : "stored.bin";
    // The reader is opened once, outside the loop, so only the extraction is timed.
    hhfs::THHFSFileReader r(b.large);
    for (auto _ : state) {
        // Every iteration writes the same output file again.
        if (r.ExtractFile(name, b.out, false, {}, true) != 0) state.SkipWithError("extraction failed");
    }
    // The count is 100 MiB per iteration for either entry, which is the uncompressed size.
    state.SetBytesProcessed(state.iterations() * (std::int64_t{100} << 20));
}

void ExtractSmallEntries(benchmark::State& state) {
    const Books& b = TheBooks();
    // Arg(1) keeps the previous iteration's files so they are written over. Arg(0) deletes them
    // untimed, so every extraction creates new files.
    const bool replace = state.range(0) != 0;
    hhfs::THHFSFileReader r(b.many);
    std::vector<std::string> names, files;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("user-data\\pages\\p" + std::to_string(i) + ".htm");
        files.push_back(b.pages + "/p" + std::to_string(i) + ".htm");
    }
    // The folder must exist before the first extraction writes into it.
    std::filesystem::create_directories(b.pages);
    for (auto _ : state) {
        if (!replace) {
            state.PauseTiming();
            // On the first iteration the files do not exist yet. remove then returns false rather
            // than throwing.
            for (const std::string& f : files) std::filesystem::remove(f);
            state.ResumeTiming();
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (r.ExtractFile(names[i], files[i], false, {}, true) != 0) state.SkipWithError("extraction failed");
    }
    // The count is the 1,000 pages extracted per iteration.
    state.SetItemsProcessed(state.iterations() * 1000);
}

}  // namespace

BENCHMARK(ExtractSmallEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenManyEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenIdenticalNames)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractLargeEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
