// Costs that must stay bounded by the book: refusing an amplified entry
// table, opening books of 25k-100k extra-info fields or entries, and a page
// view in a big book against one in a small book.
//
// PeakHeapMiB is the most heap in use during one iteration above what was in
// use before it (every operator new of the process is counted).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "bench/hostile.h"
#include "book/entries.h"
#include "container/hhfs.h"
#include "container/src/values.h"
#include "platform/component.h"
#include "platform/text.h"
#include "viewer/core/bookaccess.h"

namespace {

// Bytes held right now, summed from malloc_usable_size, which can exceed the sizes requested.
std::atomic<std::int64_t> g_live{0};
// Highest g_live seen since the last PeakMeter::Start.
std::atomic<std::int64_t> g_peak{0};

void* Counted(void* p) {
    // operator new must throw on failure rather than return null.
    if (!p) throw std::bad_alloc();
    // fetch_add returns the value before the add, so the size is added again to get the new total.
    std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                        static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least live, even while other threads raise it.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Uncounted(void* p) {
    if (!p) return;
    // Subtracts the same usable size that Counted added for this block.
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace

// A zero-byte request becomes one byte, so each call returns a distinct usable pointer.
void* operator new(std::size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
    // aligned_alloc wants a size that is a multiple of the alignment: n = 10 with alignment 16
    // rounds up to (10 + 15) & ~15 = 16.
    return Counted(std::aligned_alloc(static_cast<std::size_t>(a), (n + static_cast<std::size_t>(a) - 1) &
                                                                       ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
// Sized and aligned deletes all end in free, which releases blocks from both malloc and
// aligned_alloc.
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }

namespace {

std::string TempName(const std::string& what) {
    // The process id keeps runs that overlap from sharing files.
    return (std::filesystem::temp_directory_path() / ("lorvane-bench-hostile-" + std::to_string(getpid()) + "-" + what))
        .string();
}

void WriteFile(const std::string& path, const bench::Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Measures the heap peak of each iteration.
class PeakMeter {
public:
    void Start() {
        // Resetting the peak to the present level means only growth inside the iteration counts.
        base_ = g_live.load();
        g_peak.store(base_);
    }
    // Keeps the worst iteration across the run.
    void Stop() { worst_ = std::max(worst_, g_peak.load() - base_); }
    void Report(benchmark::State& state) const {
        state.counters["PeakHeapMiB"] = static_cast<double>(worst_) / (1 << 20);
    }

private:
    std::int64_t base_ = 0, worst_ = 0;
};

struct Files {
    std::vector<std::string> made;
    ~Files() {
        std::error_code ec;
        // The error code keeps a missing file from throwing during cleanup.
        for (const auto& p : made) std::filesystem::remove(p, ec);
    }
    // Answers the stored copy; callers copy it before another Add can move it.
    const std::string& Add(const std::string& path) { return made.emplace_back(path); }
};

Files& TheFiles() {
    // Function-local static: the files outlive every benchmark and are removed at program exit.
    static Files files;
    return files;
}

// 0: the header announces all four million records; 1: only one (the rest
// of the table is only digested until the limit stops it).
void RefuseAmplifiedTable(benchmark::State& state) {
    // Kept across calls of this function, so the book for each argument is written only on the
    // first call.
    static std::string paths[2];
    std::string& path = paths[state.range(0)];
    if (path.empty()) {
        path = TheFiles().Add(TempName("amplified" + std::to_string(state.range(0)) + ".hhf"));
        // Four million 39-byte records inflate to 156,000,000 bytes from a small file.
        WriteFile(path, bench::AmplifiedTableBook(4000000, state.range(0) == 0 ? 4000000 : 1));
    }
    PeakMeter meter;
    for (auto _ : state) {
        meter.Start();
        try {
            // Success here is the constructor throwing EHHFSException; reaching the next line
            // means the table was accepted.
            hhfs::THHFSFileReader r(path);
            state.SkipWithError("the amplified table was accepted");
        } catch (const hhfs::EHHFSException&) {
        }
        meter.Stop();
    }
    meter.Report(state);
    state.counters["BookKiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024;
}

void OpenExtraInfoFields(benchmark::State& state) {
    const auto fields = static_cast<std::int32_t>(state.range(0));
    const std::string path = TheFiles().Add(TempName("extra" + std::to_string(fields) + ".hhf"));
    WriteFile(path, bench::ExtraInfoBook(fields));
    PeakMeter meter;
    for (auto _ : state) {
        meter.Start();
        hhfs::THHFSFileReader r(path);
        if (r.ExtraInfo().Count() != fields) state.SkipWithError("fields lost");
        meter.Stop();
    }
    meter.Report(state);
    state.SetItemsProcessed(state.iterations() * fields);
}

// Inherits the writer's constructors and brings SetTableFormat into public scope for OpenEntries.
struct TableWriter : hhfs::THHFSFileWriter {
    using hhfs::THHFSFileWriter::THHFSFileWriter;
    using hhfs::THHFSCustomSource::SetTableFormat;
};

std::string EntryName(std::int64_t i) {
    // 500 pages per chapter: i = 1234 gives chapter2\page1234.htm after the prefix.
    return std::string(bookfile::UserDataPrefix) + "chapter" + std::to_string(i / 500) + "\\page" +
           std::to_string(i) + ".htm";
}

std::string ImageName(int i) {
    return std::string(bookfile::UserDataPrefix) + "chapter0\\img" + std::to_string(i) + ".png";
}

// Entries of distinct names; range(1) 1 compresses the table (and reports
// how far it inflates against its stored bytes).
void OpenEntries(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const bool compressed = state.range(1) != 0;
    const std::string path =
        TheFiles().Add(TempName("entries" + std::to_string(count) + (compressed ? "z" : "") + ".hhf"));
    std::int64_t inflated = 0, stored = 0;
    {
        TableWriter w(path);
        // Each entry is begun with no data, so only its name and record matter.
        for (std::int64_t i = 0; i < count; ++i) w.BeginStream(EntryName(i));
        if (compressed) w.SetTableFormat(hhfs::hhfsFormatZLib);
        w.Close();
        plat::TMemoryStream records;
        // Serializing every record into memory gives the uncompressed table size that InflateRatio
        // divides by the stored size.
        for (const auto& e : w.Entries().Items()) hhfs::HHFS_WriteEntryRecord(records, e);
        inflated = records.Size();
    }
    PeakMeter meter;
    std::size_t held = 0;
    for (auto _ : state) {
        meter.Start();
        hhfs::THHFSFileReader r(path);
        benchmark::DoNotOptimize(r.Entries().IndexOfEntry(EntryName(count - 1)));
        stored = r.TableEnd() - r.TableStart();
        // held and stored keep the last iteration's values for the counters below.
        held = r.Entries().MemoryUsed();
        meter.Stop();
    }
    meter.Report(state);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["HeldBytesPerEntry"] = static_cast<double>(held) / static_cast<double>(count);
    state.counters["TableBytesPerEntry"] = static_cast<double>(inflated) / static_cast<double>(count);
    if (compressed) state.counters["InflateRatio"] = static_cast<double>(inflated) / static_cast<double>(stored);
}

// A book as the maker makes it, with `pages` pages and 20 small images; a
// page view opens a reader, finds and reads the page, then opens another
// reader for the page's 20 images, as the viewer does.
std::string MakeViewerBook(std::int64_t pages) {
    const std::string path = TheFiles().Add(TempName("view" + std::to_string(pages) + ".hhf"));
    hhfs::THHFSFileWriter w(path);
    plat::TMemoryStream images, tree;
    plat::WriteImageListResource(images, std::vector<plat::TImage16>(3));
    plat::WriteTreeViewResource(tree, {}, std::vector<plat::TTreeNodeData>(1));
    auto text = [&](const std::string& name, const std::string& bytes, std::uint8_t fmt) {
        // Every entry is stored at the best level with the given format byte: 0 for the three
        // resources, 1 for pages and images.
        w.BeginStream(name, 0, fmt, hhfs::hhfsLevelBest);
        w.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    };
    text(bookfile::ImageListEntry, images.ToString(), 0);
    text(bookfile::TreeEntry, tree.ToString(), 0);
    text(bookfile::MainLinkEntry, plat::JoinTextList({"chapter0\\page0.htm"}), 0);
    std::string page = "<html><body>";
    for (int i = 0; i < 20; ++i) page += "<img src=\"img" + std::to_string(i) + ".png\">";
    // Each page is 20 image tags and 4000 filler bytes, the same in every entry.
    page += std::string(4000, 'x') + "</body></html>";
    const std::string png(2000, 'p');
    for (std::int64_t i = 0; i < pages; ++i) text(EntryName(i), page, 1);
    for (int i = 0; i < 20; ++i) text(ImageName(i), png, 1);
    w.Close();
    return path;
}

void PageView(benchmark::State& state) {
    const std::string path = MakeViewerBook(state.range(0));
    viewer::HhfsBookAccess access;
    // The page looked up is the middle one, so the big and small books differ only in how much
    // surrounds it.
    const std::string page = EntryName(state.range(0) / 2);
    for (auto _ : state) {
        // The offset starts at -1, and whatever CheckFile leaves in it is what Open receives.
        std::int64_t offset = -1;
        if (!access.CheckFile(path, offset)) state.SkipWithError("not a book");
        {
            auto reader = access.Open(path, offset);
            if (!reader->EntryExists(page)) state.SkipWithError("no page");
            benchmark::DoNotOptimize(reader->ReadEntry(page));
        }
        if (!access.CheckFile(path, offset)) state.SkipWithError("not a book");
        auto images = access.Open(path, offset);
        for (int i = 0; i < 20; ++i) {
            const std::string image = ImageName(i);
            if (images->EntryExists(image)) benchmark::DoNotOptimize(images->ReadEntry(image));
        }
    }
}

}  // namespace

// Argument 0 announces every record in the header; 1 announces only one.
BENCHMARK(RefuseAmplifiedTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenExtraInfoFields)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Three sizes of plain table, then the largest again with a compressed table.
BENCHMARK(OpenEntries)
    ->Args({25000, 0})
    ->Args({50000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
// 1000 against 50000 pages: the page view should cost about the same in both.
BENCHMARK(PageView)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
