// Entries compressed away from the writer (HHFS_PrepareFile) and stored by
// AddPrepared, against what AddFile writes; and the writer's kept position.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "container/hhfs.h"
#include "container/src/formats.h"
#include "platform/format.h"
#include "tests/support/rawcontainer.h"
#include "readertest.h"
#include "testutil.h"

using namespace hhfs;
using namespace testutil;

namespace {

// Registered below only if no format with this ID exists yet, with a null compressor and a zlib
// decompressor. Preparing or adding a file in this format therefore fails at compression, and the
// test requires both paths to fail with the same outcome.
constexpr std::uint8_t kReadOnlyFormat = 203;  // registered without a compressor

// The container's bytes for files added one way or the other.
Bytes Container(const std::vector<std::string>& files, std::uint8_t format, std::uint8_t level, bool prepared) {
    // Both branches give the entry the same fields, so a byte-for-byte comparison of the two
    // results checks that AddPrepared stores exactly what AddFile would. The -1 passed to
    // HHFS_PrepareFile is the size limit; the failure test below shows that a file larger than a
    // non-negative limit is refused.
    return ContainerOf(files, [&](THHFSCustomWriter& w, const std::string& file, const std::string& name) {
        if (prepared) {
            THHFSPreparedEntry e;
            EXPECT_TRUE(HHFS_PrepareFile(file, name,
                                         {.UserNumber1 = 7,
                                          .CompressionFormat = format,
                                          .CompressionLevel = level,
                                          .UserText = "text",
                                          .UserNumber2 = 9},
                                         -1, e));
            w.AddPrepared(e);
        } else {
            w.AddFile(file, name,
                      {.Entry = {.UserNumber1 = 7,
                                 .CompressionFormat = format,
                                 .CompressionLevel = level,
                                 .UserText = "text",
                                 .UserNumber2 = 9},
                       .RaiseErrors = true});
        }
    });
}

// Counts the seeks that reach the target.
struct CountingTarget : plat::TMemoryStream {
    // Incremented on every Seek that reaches this stream, including those made while the writer
    // closes.
    int seeks = 0;
    std::int64_t Seek(std::int64_t o, SeekOrigin origin) override {
        ++seeks;
        return plat::TMemoryStream::Seek(o, origin);
    }
};

}  // namespace

// Sizes 0 and 1, plus sizes just below, at and above 32768 and 65536, so that chunk boundaries are
// met, missed and crossed. Each format and level pair is run through both paths.
TEST(PreparedEntry, StoresTheBytesAddFileWrites) {
    TempDir d;
    std::vector<std::string> files;
    for (std::size_t size : {0u, 1u, 32767u, 32768u, 32769u, 65536u, 200001u}) {
        files.push_back(d.Path("f" + std::to_string(size)));
        WriteFile(files.back(), Pattern(size, static_cast<std::uint32_t>(size)));
    }
    struct Case {
        std::uint8_t format, level;
    };
    for (Case c : {Case{1, 2}, Case{1, 0}, Case{1, 1}, Case{1, 3}, Case{0, 0}, Case{7, 2}}) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " level " << int(c.level));
        Bytes byAdd = Container(files, c.format, c.level, false);
        Bytes byPrepared = Container(files, c.format, c.level, true);
        // Sizes are compared first, so a mismatch reports a readable difference before the opaque
        // whole-buffer equality check.
        EXPECT_EQ(byPrepared.size(), byAdd.size());
        EXPECT_TRUE(byPrepared == byAdd);
        auto raw = ParseRaw(byPrepared);
        // The container holds one entry more than the files passed in, and the entry at index 1 is
        // the one whose format is checked.
        ASSERT_EQ(raw.entries.size(), files.size() + 1);
        // Format 7 is expected to be recorded as 0, while every other format in the cases is
        // recorded as requested.
        EXPECT_EQ(raw.entries[1].format, c.format == 7 ? 0 : c.format);
    }
}

TEST(PreparedEntry, PreparesOnOtherThreadsAtOnce) {
    TempDir d;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(d.Path("t" + std::to_string(i)));
        WriteFile(files.back(), Pattern(100000 + static_cast<std::size_t>(i) * 3000, static_cast<std::uint32_t>(i)));
    }
    // Sized before any thread starts, so each thread writes only its own element and the vector
    // never reallocates while threads run.
    std::vector<THHFSPreparedEntry> made(files.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            HHFS_PrepareFile(
                files[i], "user-data\\f" + std::to_string(i),
                {.UserNumber1 = 7, .CompressionFormat = 1, .CompressionLevel = 2, .UserText = "text", .UserNumber2 = 9},
                -1, made[i]);
        });
    // All preparation must finish before any AddPrepared call reads the entries.
    for (auto& t : threads) t.join();
    // A fixed clock keeps anything time-dependent identical between this container and the one
    // Container builds for the comparison.
    FixedClock clock(45000.5);
    plat::TMemoryStream target;
    {
        // The writer leaves scope before target.Data() is read, so whatever it writes on
        // destruction is part of the compared bytes.
        THHFSCustomWriter w(&target);
        w.AddFile(files[0], "first stored", {.RaiseErrors = true});
        for (const auto& e : made) w.AddPrepared(e);
    }
    // Equality shows that entries prepared concurrently, added in index order after one AddFile
    // entry, give the same container as sequential AddFile calls.
    EXPECT_TRUE(target.Data() == Container(files, 1, 2, false));
}

TEST(PreparedEntry, FailuresAreTheOnesAddFileRaises) {
    TempDir d;
    // The registry is process-wide, so the format is registered only when absent; this lets the
    // test run more than once in a process.
    if (!HHFS_FindCompressionFormat(kReadOnlyFormat))
        HHFS_RegisterCompressionFormat("read only", kReadOnlyFormat, nullptr, THHFSZLibDecompressor::Create);
    const std::string file = d.Path("page.htm");
    WriteFile(file, Pattern(40000));
    THHFSPreparedEntry e;

    EXPECT_EQ(Outcome([&] {
                  HHFS_PrepareFile(d.Path("missing.htm"), "x", {.CompressionFormat = 1, .CompressionLevel = 2}, -1, e);
              }),
              "Open: Unable to open file \"" + d.Path("missing.htm") + "\"");
    {
        // While this stream holds the file open for writing, HHFS_PrepareFile's open fails with
        // the same message as for a missing file.
        plat::TFileStream holder(file, plat::FileMode::OpenWrite);  // another program holds it
        EXPECT_EQ(Outcome([&] { HHFS_PrepareFile(file, "x", {.CompressionFormat = 1, .CompressionLevel = 2}, -1, e); }),
                  "Open: Unable to open file \"" + file + "\"");
    }
    // Compares the whole outcome, message included, of preparing against that of AddFile with
    // RaiseErrors for the compressor-less format.
    EXPECT_EQ(
        Outcome(
            [&] { HHFS_PrepareFile(file, "x", {.CompressionFormat = kReadOnlyFormat, .CompressionLevel = 2}, -1, e); }),
        Outcome([&] {
            plat::TMemoryStream t;
            THHFSCustomWriter w(&t);
            w.AddFile(file, "x",
                      {.Entry = {.CompressionFormat = kReadOnlyFormat, .CompressionLevel = 2}, .RaiseErrors = true});
        }));

    // Too big: not read, nothing held.
    EXPECT_FALSE(HHFS_PrepareFile(file, "x", {.CompressionFormat = 1, .CompressionLevel = 2}, 39999, e));
    EXPECT_TRUE(e.Data.empty());
    // A limit equal to the file size, 40000 here, is accepted, and the whole file is prepared.
    EXPECT_TRUE(HHFS_PrepareFile(file, "x", {.CompressionFormat = 1, .CompressionLevel = 2}, 40000, e));
    EXPECT_EQ(e.Size, 40000);
    WriteFile(file, Pattern(100));
    // The file is rewritten to 100 bytes, so a limit of 0 can be tried on content that fits in one
    // chunk.
    EXPECT_TRUE(HHFS_PrepareFile(file, "x", {.CompressionFormat = 1, .CompressionLevel = 2}, 0,
                                 e));  // a short first chunk needs no size
    EXPECT_EQ(e.Size, 100);
}

TEST(PreparedEntry, AddPreparedRefusalsAndAFailedWrite) {
    TempDir d;
    const std::string file = d.Path("page.htm");
    WriteFile(file, Pattern(5000));
    THHFSPreparedEntry e;
    ASSERT_TRUE(HHFS_PrepareFile(file, "user-data\\page.htm", {.CompressionFormat = 1, .CompressionLevel = 2}, -1, e));

    // Budget is the write target; its left field caps how many more bytes it accepts, so a write
    // can be made to fail partway.
    auto t = std::make_shared<Budget>();
    {
        THHFSCustomWriter w(t.get());
        w.AddPrepared(e);
        THHFSPreparedEntry unknown = e;
        unknown.CompressionFormat = 77;
        // A format ID that nothing has registered raises a decompression error that uses the
        // unknown-format text, and the writer stays usable afterwards.
        EXPECT_EQ(Outcome([&] { w.AddPrepared(unknown); }),
                  Outcome([&] { throw EHHFSDecompressionError(plat::Format(
                      hhfs_consts::Text(hhfs_consts::hhfsunknowncompressionformat), {"04D"})); }));
        t->left = 100;  // the next entry's bytes do not all go in
        THHFSPreparedEntry second = e;
        second.StreamName = "user-data\\broken.htm";
        EXPECT_THROW(w.AddPrepared(second), plat::EWriteError);
        // Restoring a large budget shows that the writer recovers after a failed entry; the broken
        // entry must not appear in what is read back.
        t->left = std::int64_t{1} << 40;
        second.StreamName = "user-data\\after.htm";
        w.AddPrepared(second);
        w.Close();
        // After Close, AddPrepared raises the writer's closed error instead of writing.
        EXPECT_EQ(Outcome([&] { w.AddPrepared(e); }),
                  "HHFS: " + hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    }
    MemReader r(std::make_shared<plat::TMemoryStream>(t->Data()));
    // Only the entries written in full are present: the first page and after.htm, with broken.htm
    // absent.
    ASSERT_EQ(r.GetStreamCount(), 2);
    EXPECT_EQ(r.Entries()[0].FileName, "user-data\\page.htm");
    EXPECT_EQ(r.Entries()[1].FileName, "user-data\\after.htm");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(r.ExtractEntry(i, "", nullptr, true, true), hhfsOK);
    std::int64_t size;
    EXPECT_EQ(ReadAll(*r.OpenStream("user-data\\after.htm", size)), Pattern(5000));
}

// Mixes compressed AddFile entries with stored BeginStream/WriteBuffer entries. Counting the seeks
// that reach the target for 1 and for 20 pairs shows whether the writer tracks its position itself
// or asks the target for it on each entry.
TEST(WriterPosition, SeeksOnTheTargetDoNotGrowWithTheEntries) {
    TempDir d;
    const std::string file = d.Path("page.htm");
    WriteFile(file, Pattern(70000));
    auto seeksFor = [&](int entries) {
        CountingTarget t;
        {
            THHFSCustomWriter w(&t);
            for (int i = 0; i < entries; ++i) {
                w.AddFile(file, "c" + std::to_string(i),
                          {.Entry = {.CompressionFormat = 1, .CompressionLevel = 2}, .RaiseErrors = true});
                w.BeginStream("s" + std::to_string(i));
                w.WriteBuffer("stored", 6);
            }
            w.Close();
        }
        MemReader r(std::make_shared<plat::TMemoryStream>(t.Data()));
        // Each iteration adds two entries, and all must extract with hhfsOK, so the seek count
        // comes from a valid container.
        EXPECT_EQ(r.GetStreamCount(), 2 * entries);
        for (int i = 0; i < r.GetStreamCount(); ++i) EXPECT_EQ(r.ExtractEntry(i, "", nullptr, true, true), hhfsOK);
        return t.seeks;
    };
    // Equal counts mean that no seek on the target scales with the number of entries.
    EXPECT_EQ(seeksFor(20), seeksFor(1));
}
